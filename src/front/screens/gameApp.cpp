#include "front/screens/gameApp.h"

#include <cstdio>

namespace {
int32_t gPostedCommand = 0;
bool gCommandPosted = false;
} // namespace

// No screens exist yet, so the front end cannot start and the program ends.
int StartFrontEnd() {
    std::fprintf(stderr, "vesker: the front end is not built yet.\n");
    return 0;
}

void RunScreenMachine() {}

void ShutdownFrontEnd() {}

void PostScreenCommand(int32_t command) {
    gPostedCommand = command;
    gCommandPosted = true;
}

int PumpScreenMessages(int32_t* command) {
    if (!gCommandPosted) {
        *command = 0;
        return 1;
    }
    *command = gPostedCommand;
    gPostedCommand = 0;
    gCommandPosted = false;
    return 0;
}
