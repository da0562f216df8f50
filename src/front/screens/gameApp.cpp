#include "front/screens/gameApp.h"

namespace {
int32_t gPostedCommand = 0;
bool gCommandPosted = false;
} // namespace

// No screens exist yet: the front end is ready at once and the machine quits at once.
int StartFrontEnd() { return 1; }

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
