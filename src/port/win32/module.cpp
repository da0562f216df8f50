/*
 * Keeps one shared library object with a load count: each successful load adds one, each
 * successful free takes one off, and entry lookup needs a count above 0.
 */
#include "port/win32/module.h"

#include "port/iforce/iforce.h"

#include <strings.h>

namespace port::win32 {

struct Module {
    int loads = 0;
};

namespace {

Module gForceLibrary;

} // namespace

HMODULE LoadLibraryA(const char* name) {
    if (!name || ::strcasecmp(name, iforce::kLibraryName) != 0) return nullptr;
    if (!iforce::Installed()) return nullptr;
    ++gForceLibrary.loads;
    return &gForceLibrary;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (module != &gForceLibrary || gForceLibrary.loads <= 0 || !name) return nullptr;
    return iforce::FindEntry(name);
}

BOOL FreeLibrary(HMODULE module) {
    // Two loads need two frees; a third free returns 0.
    if (module != &gForceLibrary || gForceLibrary.loads <= 0) return 0;
    --gForceLibrary.loads;
    return 1;
}

} // namespace port::win32
