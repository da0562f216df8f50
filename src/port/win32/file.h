// Files and paths. The game builds Windows paths (backslashes, any letter case); here they
// become host paths: "\" turns into "/" and every component is matched against the disk
// without regard to case, so a generated tree and a user's copied tree both load. Nothing is
// cached: every call looks at the directories as they are now.
#pragma once

#include "port/win32/types.h"

#include <cstdio>
#include <string>

namespace port::win32 {

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// The path with every "\" turned into "/"; nothing else changes.
std::string ToHostSeparators(const char* path);

// The host path of a game path: separators turned, then each component that does not exist
// as spelt replaced by the entry of its directory that matches it ignoring ASCII case (the
// first in name order when several do). Components that match nothing are kept as spelt, so
// the result also names files about to be created.
std::string ResolvePath(const char* path);

// A full path: one holding a drive colon or two backslashes in a row, or a host absolute
// path (leading "/").
bool IsFullPath(const char* path);

// Like fopen over a game path. Modes as the run-time's: "r", "w", "a", "+", "b", "t". A
// text-mode read ("r" without "b" or "+") drops every "\r". A "w" mode without "+" writes a
// temporary file beside the target, renamed over it when the file is closed (so a failed or
// interrupted write leaves the old file). Null when the file cannot be opened.
std::FILE* OpenFile(const char* path, const char* mode);

// Attributes of the file or directory, or INVALID_FILE_ATTRIBUTES when it does not exist.
DWORD GetFileAttributes(const char* path);

bool FileExists(const char* path);      // an existing file (not a directory)
bool DirectoryExists(const char* path); // an existing directory

// Removes a file; nonzero on success.
BOOL DeleteFile(const char* path);

// Makes a directory (its parent must exist); nonzero when it was made, 0 when it already
// existed or could not be made.
BOOL CreateDirectory(const char* path);

} // namespace port::win32
