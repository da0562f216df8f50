// The one-time notice of a service that is not built yet, for the stand-ins that hold its
// place until then.
#pragma once

#include <cstdio>

// Prints "<name> is not built yet" on the first call with that flag.
inline void ReportNotBuiltOnce(bool& reported, const char* name) {
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "%s is not built yet\n", name);
}
