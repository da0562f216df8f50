// Starting other programs and clearing write protection below a directory: what the
// launcher needs of the process and file services. No shell and no search path is ever
// involved: a program is named by its path and gets its arguments as a vector.
#pragma once

#include <cstdint>
#include <string>

namespace port::win32 {

// Run-time error numbers a failed start reports (the C library's values).
inline constexpr int kSpawnNoSuchFile = 2;
inline constexpr int kSpawnArgumentsTooLong = 7;
inline constexpr int kSpawnNotExecutable = 8;
inline constexpr int kSpawnOutOfMemory = 12;
inline constexpr int kSpawnInvalidArgument = 22;

// Starts the program at path (a regular executable file, else nothing is started) with the
// null-terminated argument vector, without waiting. Returns the process id, or -1 with the
// error number in *error.
std::intptr_t SpawnProgram(const char* path, const char* const* argv, int* error);

// Waits for a started program; its exit code, or -1 when it did not end normally.
int WaitForProgram(std::intptr_t process);

// Clears the write-protection (read-only) state of every regular file below directory,
// recursively; symbolic links are neither followed nor changed. Returns the number of files
// changed, or -1 with the error number in *error when the directory cannot be walked.
int ClearWriteProtectionBelow(const char* directory, int* error);

// The directory that holds the running program ("" when unknown).
std::string ProgramDirectory();

} // namespace port::win32
