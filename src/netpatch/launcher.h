// The network-patch launcher: finds the game's installation in the registry, clears write
// protection below it and starts the patch program with it.
#pragma once

#include "port/win32/registry.h"

#include <cstddef>
#include <string>

struct RootKeyName {
    const char* name;
    port::win32::HKEY key;
};
extern const RootKeyName kRootKeyNames[4];

// The installation directory, with its terminating zero.
inline constexpr std::size_t kPatchRootDirectorySize = 261;
extern char gPatchRootDirectory[kPatchRootDirectorySize];

// The key named on the command line: a root key name, "|" and a subkey (empty pieces are
// skipped; the name must match exactly). False when the line names none.
bool ParseCommandLine(const std::string& line, port::win32::HKEY* root, std::string* subkey);

// The subkey in the subkey file (its first 255 bytes; a line end at its end is not part of
// the subkey). False when the file cannot be opened.
bool ReadSubkeyFile(const char* path, std::string* subkey);

// Reads "Root Directory" below the key into gPatchRootDirectory; true when it holds a
// terminated, non-empty text.
bool ReadPatchRootDirectory(port::win32::HKEY root, const std::string& subkey);

// True when the directory is the game's installation: it holds the game's "data" and
// "levels" directories.
bool IsGameInstallation(const char* directory);

// The text for a failed start's error number.
const char* SpawnErrorText(int error);
// The error box for a program that did not start.
void ShowSpawnError(const char* program, int error);

// The whole launcher: 0 when the patch program was started, -1 when it could not be,
// 1 when the game is not installed. patchProgram is the path of the patch program.
int RunLauncher(const std::string& commandLine, const char* subkeyFile, const char* patchProgram);
