/*
 * Locates the game through the registry and hands its directory to the patch program. RunLauncher
 * takes the key from the command line or else from the subkey file, reads and checks the
 * directory, clears write protection and spawns the program. The directory travels in the global
 * gPatchRootDirectory, which ReadPatchRootDirectory fills and ShowSpawnError also prints, so it
 * has to be read before anything is started.
 */
#include "netpatch/launcher.h"

#include "port/win32/file.h"
#include "port/win32/messageBox.h"
#include "port/win32/spawn.h"

#include <cstdio>
#include <cstring>

using namespace port::win32;

const RootKeyName kRootKeyNames[4] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},
};

char gPatchRootDirectory[kPatchRootDirectorySize] = "";

// "HKEY_USERS||abc" gives the root HKEY_USERS and the subkey "abc", and a third piece is ignored.
// The outputs are written only on success.
bool ParseCommandLine(const std::string& line, HKEY* root, std::string* subkey) {
    std::string pieces[2];
    int count = 0;
    std::size_t start = 0;
    while (start <= line.size() && count < 2) {
        std::size_t bar = line.find('|', start);
        // The last piece has no bar after it and runs to the end of the line; start then passes
        // the size and ends the loop.
        if (bar == std::string::npos) bar = line.size();
        if (bar > start) pieces[count++] = line.substr(start, bar - start);
        start = bar + 1;
    }
    if (count < 2) return false;
    for (const RootKeyName& k : kRootKeyNames) {
        if (pieces[0] == k.name) {
            *root = k.key;
            *subkey = pieces[1];
            return true;
        }
    }
    return false;
}

bool ReadSubkeyFile(const char* path, std::string* subkey) {
    std::FILE* file = OpenFile(path, "rt");
    if (!file) return false;
    char buffer[256] = {};
    std::size_t got = std::fread(buffer, 1, 255, file);
    std::fclose(file);
    std::string text(buffer, got);
    // Only the text up to a terminator counts, as a C string would read it.
    text = text.c_str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    *subkey = text;
    return true;
}

bool ReadPatchRootDirectory(HKEY root, const std::string& subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    BYTE value[kPatchRootDirectorySize] = {};
    DWORD size = sizeof value;
    DWORD type = REG_NONE;
    LONG rc = RegQueryValueEx(key, "Root Directory", nullptr, &type, value, &size);
    // Closed before the result is judged, so the refusals below can't leave the key open.
    RegCloseKey(key);
    // Only plain text is accepted, not the expandable kind. The buffer takes 260 characters and
    // the terminator; a longer value makes the query fail.
    if (rc != ERROR_SUCCESS || type != REG_SZ || size == 0 || size > sizeof value) return false;
    // A text that fills the buffer without its terminator is refused, never read past.
    if (std::memchr(value, 0, size) == nullptr || value[0] == 0) return false;
    std::snprintf(gPatchRootDirectory, sizeof gPatchRootDirectory, "%s",
                  reinterpret_cast<const char*>(value));
    return true;
}

bool IsGameInstallation(const char* directory) {
    for (const char* sub : {"data", "levels"}) {
        std::string path = std::string(directory) + "\\" + sub;
        DWORD attributes = GetFileAttributes(path.c_str());
        // The failure value has every bit set and would pass the directory test, so it is ruled
        // out first.
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
    }
    return true;
}

const char* SpawnErrorText(int error) {
    switch (error) {
    case kSpawnNoSuchFile:
        return "File or Path is not found";
    case kSpawnArgumentsTooLong:
        return "Argument List Too Big";
    case kSpawnNotExecutable:
        return "File not Executable";
    case kSpawnOutOfMemory:
        return "Not Enough Memory";
    case kSpawnInvalidArgument:
        return "Invalid Mode Argument";
    default:
        return "Unknown Error Value";
    }
}

void ShowSpawnError(const char* program, int error) {
    char text[1024];
    std::snprintf(text, sizeof text, "Error Spawning %s with path %s\nError Text:\"%s\"\n", program,
                  gPatchRootDirectory, SpawnErrorText(error));
    MessageBox(nullptr, text, "Launching Error", MB_OK | MB_ICONSTOP);
}

int RunLauncher(const std::string& commandLine, const char* subkeyFile, const char* patchProgram) {
    HKEY root = HKEY_LOCAL_MACHINE;
    std::string subkey;
    bool haveSubkey = ParseCommandLine(commandLine, &root, &subkey);
    if (!haveSubkey) {
        // The subkey file names no root key, so its subkey is taken below HKEY_LOCAL_MACHINE.
        root = HKEY_LOCAL_MACHINE;
        haveSubkey = ReadSubkeyFile(subkeyFile, &subkey);
    }
    gPatchRootDirectory[0] = 0;
    bool installed = haveSubkey && ReadPatchRootDirectory(root, subkey) &&
                     IsGameInstallation(gPatchRootDirectory);
    if (!installed) {
        MessageBox(nullptr,
                   "You must have Tarnwick installed\nin order to add the network patch.\n",
                   "Tarnwick Network Patch", MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    // In place of a system command: the launcher clears the protection itself.
    int error = 0;
    // A failure here shows a box but doesn't stop the launch; the patch program is started anyway.
    if (ClearWriteProtectionBelow(ResolvePath(gPatchRootDirectory).c_str(), &error) < 0)
        ShowSpawnError("attrib", error);
    // The list ends with null, which marks the end of the arguments. The first entry is the
    // program's name by convention; the path that is started is patchProgram.
    const char* const argv[] = {"TWPatch", "/auto", gPatchRootDirectory, nullptr};
    if (SpawnProgram(patchProgram, argv, &error) < 0) {
        ShowSpawnError("TWPatch.exe", error);
        return -1;
    }
    return 0;
}
