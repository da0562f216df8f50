// The registry: one text file in the .reg style (keys in brackets, typed values), at
// $XDG_CONFIG_HOME/vesker/registry.reg ($HOME/.config/... without it); VESKER_REGISTRY
// overrides the path. Every change rewrites the file atomically. Key and value names
// compare without regard to case.
#pragma once

#include "port/win32/types.h"

#include <string>

namespace port::win32 {

struct RegistryKey;
using HKEY = RegistryKey*;
using REGSAM = DWORD;

// Predefined root keys (sentinel handles, never dereferenced).
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(std::uintptr_t{0x80000003});

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_CANTWRITE = 1013;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens or creates a key below an open key; disposition (optional) says which.
LONG RegCreateKeyEx(HKEY parent, const char* subKey, DWORD reserved, const char* keyClass,
                    DWORD options, REGSAM access, void* security, HKEY* result, DWORD* disposition);
// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist.
LONG RegOpenKeyEx(HKEY parent, const char* subKey, DWORD options, REGSAM access, HKEY* result);
// Reads a value. type and data are optional; size is in/out. A buffer too small gives
// ERROR_MORE_DATA with the needed size. A REG_SZ value's size includes its terminator.
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* size);
// Writes a value and saves the file.
LONG RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD size);
LONG RegCloseKey(HKEY key);

// The file in use (VESKER_REGISTRY or the default).
std::string RegistryFilePath();

// Holds back the file writes of value and key changes until the matching EndRegistryBatch
// (batches nest), which writes the file once when something changed. Reads see the changes
// at once. A value set to what it already holds never rewrites the file.
void BeginRegistryBatch();
// False when the held-back write failed; the changes are then dropped and the file's
// contents are read again.
bool EndRegistryBatch();

} // namespace port::win32
