// Data-file paths: where each data subdirectory lives (hard disk or game disc) and how its
// files are opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Hard-disk installation directory ("Root directory" in the registry).
extern std::string gRootDirectory;
// Data directory on the game disc ("CD-ROM directory").
extern std::string gCdRomDirectory;
// One bit per group of data files that stayed on the disc (kInstall... below).
extern uint16_t gInstallationType;

inline constexpr uint16_t kInstallModels16 = 0x0001; // "binary16" models, rasters, textures
inline constexpr uint16_t kInstallModels8 = 0x0002;  // "binary8" models, rasters, textures
inline constexpr uint16_t kInstallRasters = 0x0003;  // rasters without a binary directory
inline constexpr uint16_t kInstallScripts = 0x0020;  // data\scripts
inline constexpr uint16_t kInstallHud = 0x0040;      // data\hud, data\select bitmaps
inline constexpr uint16_t kInstallReplays = 0x0080;  // data\replay
inline constexpr uint16_t kInstallSelect = 0x0100;   // data\select, other files
inline constexpr uint16_t kInstallLevels = 0x0400;   // levels, levels\info
inline constexpr uint16_t kInstallControls = 0x0800; // controls
inline constexpr uint16_t kInstallMovies = 0x1000;   // data\select movies
inline constexpr uint16_t kInstallFonts = 0x2000;    // data\fonts

// Size of the game's path buffers.
inline constexpr size_t kPathBufferSize = 256;

// Builds the full, lower-cased path of a data file with backslashes: base (or, when null, the
// hard disk or the disc by the subdirectory's installation bit) + "\" subdir + "\" name, the
// name's extension replaced by ext when one is given. A name that is already a full path is
// copied unchanged. Returns 1; when the result does not fit in outSize bytes, out is left
// empty and 0 is returned.
int MakePath(char* out, const char* base, const char* subdir, const char* name, const char* ext,
             size_t outSize = kPathBufferSize);

// MakePath without a base, then 1 when the path names an existing file or directory.
int DataFileExists(char* path, const char* subdir, const char* name, const char* ext,
                   size_t pathSize = kPathBufferSize);

// Opens a data file (null when it does not open). Modes beginning with "w" or "W" always write
// below gRootDirectory; others read where the installation type says. The caller closes it.
std::FILE* OpenDataFile(const char* subdir, const char* name, const char* ext, const char* mode);

// As OpenDataFile; a file that does not open is an installation error that ends the program.
std::FILE* OpenRequiredDataFile(const char* subdir, const char* name, const char* ext,
                                const char* mode);
