#include "front/screens/directMatch.h"

#include <cstdlib>

int DirectMatchRequested() {
    const char* spec = std::getenv("VESKER_MATCH");
    return spec && *spec;
}

int RunDirectMatch() {
    return 0;
}
