#include "platform/core/devFile.h"

#include "platform/shell/main.h"
#include "port/win32/file.h"

#include <cstring>
#include <string_view>

std::string gRootDirectory;
std::string gCdRomDirectory;
uint16_t gInstallationType = 0;

namespace {

constexpr uint16_t kInvalidSubdirectory = 0;

std::string Lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Bits of a "binary" directory: "binary16" is the 16-bit set, anything else the 8-bit one.
uint16_t BinaryBits(std::string_view afterBinary) {
    return !afterBinary.empty() && afterBinary[0] == '1' ? kInstallModels16 : kInstallModels8;
}

// Installation bit of a subdirectory below "data" (lower case, backslashes), chosen by the
// extension for the selection screens' files.
uint16_t DataSubdirectoryBits(std::string_view rest, std::string_view extension) {
    if (StartsWith(rest, "fonts")) return kInstallFonts;
    if (StartsWith(rest, "hud")) return kInstallHud;
    if (StartsWith(rest, "replay")) return kInstallReplays;
    if (StartsWith(rest, "scripts")) return kInstallScripts;
    if (StartsWith(rest, "select")) {
        if (extension == "bmp") return kInstallHud;
        if (extension == "avi") return kInstallMovies;
        return kInstallSelect;
    }
    constexpr std::string_view kModelsBinary = "models\\binary";
    if (StartsWith(rest, kModelsBinary)) return BinaryBits(rest.substr(kModelsBinary.size()));
    // "data\textures" itself is no group of its own, yet the model loader reads its
    // "mask.dat" there on every masked texture: it goes with the rasters (both binary sets)
    // rather than raising the invalid-subdirectory box each time.
    for (std::string_view kind : {std::string_view("rasters"), std::string_view("textures")}) {
        if (!StartsWith(rest, kind)) continue;
        std::string_view after = rest.substr(kind.size());
        if (StartsWith(after, "\\binary")) return BinaryBits(after.substr(7));
        return kInstallRasters;
    }
    return kInvalidSubdirectory;
}

// The root that a path without a base goes below: the disc when every bit of the
// subdirectory's group stayed there, else the hard disk. name is the name as given (the
// disc's marker is told by it), fileName the name with its extension replaced.
const std::string& ChooseRoot(const char* subdir, const char* name, const std::string& fileName) {
    if (!subdir || !*subdir)
        return std::strcmp(name, "ItsTW") == 0 ? gCdRomDirectory : gRootDirectory;
    std::string lowered = Lowered(subdir);
    for (char& c : lowered)
        if (c == '/') c = '\\';
    if (StartsWith(lowered, "sounds") || StartsWith(lowered, "highscr")) return gRootDirectory;
    uint16_t bits = kInvalidSubdirectory;
    if (StartsWith(lowered, "controls")) {
        bits = kInstallControls;
    } else if (StartsWith(lowered, "levels")) {
        bits = kInstallLevels;
    } else {
        bool valid = false;
        if (StartsWith(lowered, "data\\")) {
            size_t dot = fileName.rfind('.');
            size_t slash = fileName.find_last_of("\\/");
            std::string extension;
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                extension = Lowered(std::string_view(fileName).substr(dot + 1));
            bits = DataSubdirectoryBits(std::string_view(lowered).substr(5), extension);
            valid = bits != kInvalidSubdirectory;
        }
        if (!valid)
            ReportError(0, "Internal error", "MakePath: invalid subdirectory (\"%s\")\n", subdir);
    }
    return (gInstallationType & bits) == bits ? gCdRomDirectory : gRootDirectory;
}

int CopyOut(char* out, size_t outSize, const std::string& text) {
    if (!out || outSize == 0) return 0;
    if (text.size() >= outSize) {
        out[0] = '\0';
        return 0;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 1;
}

} // namespace

int MakePath(char* out, const char* base, const char* subdir, const char* name, const char* ext,
             size_t outSize) {
    if (!name) name = "";
    if (port::win32::IsFullPath(name)) return CopyOut(out, outSize, name);

    std::string fileName = name;
    if (ext && *ext) {
        size_t dot = fileName.find('.');
        if (dot != std::string::npos) fileName.erase(dot);
        fileName += '.';
        fileName += ext[0] == '.' ? ext + 1 : ext;
    }
    std::string relative = "\\";
    if (subdir && *subdir) {
        relative += subdir;
        relative += '\\';
    }
    relative += fileName;

    std::string path = base ? std::string(base) : ChooseRoot(subdir, name, fileName);
    path = Lowered(path + relative);
    for (char& c : path)
        if (c == '/') c = '\\';
    return CopyOut(out, outSize, path);
}

int DataFileExists(char* path, const char* subdir, const char* name, const char* ext,
                   size_t pathSize) {
    if (!MakePath(path, nullptr, subdir, name, ext, pathSize)) return 0;
    return port::win32::GetFileAttributes(path) != port::win32::INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

namespace {

// Writes always go to the hard disk; reads go where the installation type puts them.
int MakeDataPathForMode(char* path, const char* subdir, const char* name, const char* ext,
                        const char* mode) {
    bool writing = mode && (mode[0] == 'w' || mode[0] == 'W');
    return MakePath(path, writing ? gRootDirectory.c_str() : nullptr, subdir, name, ext);
}

} // namespace

std::FILE* OpenDataFile(const char* subdir, const char* name, const char* ext, const char* mode) {
    char path[kPathBufferSize];
    if (!MakeDataPathForMode(path, subdir, name, ext, mode)) return nullptr;
    return port::win32::OpenFile(path, mode);
}

std::FILE* OpenRequiredDataFile(const char* subdir, const char* name, const char* ext,
                                const char* mode) {
    char path[kPathBufferSize];
    std::FILE* file = nullptr;
    if (MakeDataPathForMode(path, subdir, name, ext, mode))
        file = port::win32::OpenFile(path, mode);
    if (file) return file;
    ReportError(0, "Internal error", "Installation error: can't open file \"%s\"\n", path);
    FatalErrorExit("Os/Win32/devFile");
}
