// Stand-ins for the data-file paths of the files module until it is on main (same
// signatures as its devFile.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern std::string gRootDirectory;
extern std::string gCdRomDirectory;
extern uint16_t gInstallationType;

inline constexpr size_t kPathBufferSize = 256;

// Root directory + "\" subdir + "\" name (extension replaced by ext), lower-cased.
int MakePath(char* out, const char* base, const char* subdir, const char* name, const char* ext,
             size_t outSize = kPathBufferSize);
std::FILE* OpenDataFile(const char* subdir, const char* name, const char* ext, const char* mode);
std::FILE* OpenRequiredDataFile(const char* subdir, const char* name, const char* ext,
                                const char* mode);
