// Loading a library by name and looking up its entry points. The only library that exists
// is the force-feedback library "iforce.dll" (port/iforce); every other name fails to load.
#pragma once

#include "port/win32/types.h"

namespace port::win32 {

struct Module;
using HMODULE = Module*;
// An entry point; the caller casts it to the entry's own type before calling it.
using FARPROC = void (*)();

// Null when no library of that name exists (names compare without regard to case).
HMODULE LoadLibraryA(const char* name);
// Null when the library has no entry of that name.
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);

} // namespace port::win32
