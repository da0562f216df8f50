/*
 * Builds data-file paths in the game's backslash form and opens them with forward slashes.
 * MakePath does the joining; OpenDataFile passes it no base, so gRootDirectory must be filled
 * before a relative name is opened.
 */
#include "platform/pending/filesPending.h"

#include "platform/main.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

std::string gRootDirectory;
std::string gCdRomDirectory;
uint16_t gInstallationType = 0;

int MakePath(char* out, const char* base, const char* subdir, const char* name, const char* ext,
             size_t outSize) {
    if (!out || outSize == 0) return 0;
    // Emptied first, so a failed call leaves a valid empty string.
    out[0] = '\0';
    if (!name) return 0;
    std::string n = name;
    // A name with a drive colon, a double backslash or a leading slash is already complete: it is
    // copied as it is, without base, extension or lower-casing.
    if (n.find(':') != std::string::npos || n.find("\\\\") != std::string::npos ||
        (!n.empty() && n[0] == '/')) {
        if (n.size() >= outSize) return 0;
        std::memcpy(out, n.c_str(), n.size() + 1);
        return 1;
    }
    if (ext) {
        // Cuts at the first dot: "a.b.c" with ext "dat" or ".dat" becomes "a.dat".
        std::size_t dot = n.find('.');
        if (dot != std::string::npos) n.resize(dot);
        n += '.';
        n += ext[0] == '.' ? ext + 1 : ext;
    }
    std::string path = base ? base : gRootDirectory;
    if (subdir && *subdir) path += std::string("\\") + subdir;
    path += "\\" + n;
    for (char& c : path) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '/') c = '\\';
    }
    if (path.size() >= outSize) return 0;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 1;
}

std::FILE* OpenDataFile(const char* subdir, const char* name, const char* ext, const char* mode) {
    char path[kPathBufferSize];
    if (!MakePath(path, nullptr, subdir, name, ext)) return nullptr;
    for (char* p = path; *p; ++p)
        if (*p == '\\') *p = '/';
    std::string m = mode ? mode : "rb";
    // The 't' of a mode such as "rt" is no standard fopen flag, so it is removed.
    std::size_t t = m.find('t');
    if (t != std::string::npos) m.erase(t, 1);
    return std::fopen(path, m.c_str());
}

std::FILE* OpenRequiredDataFile(const char* subdir, const char* name, const char* ext,
                                const char* mode) {
    std::FILE* f = OpenDataFile(subdir, name, ext, mode);
    if (f) return f;
    char path[kPathBufferSize];
    // Built again for the message, as OpenDataFile keeps its path to itself.
    MakePath(path, nullptr, subdir, name, ext);
    ReportError(0, "Internal error", "Installation error: can't open file \"%s\"\n", path);
    FatalErrorExit("Os/Win32/devFile");
}
