#include "front/screens/gameApp.h"

#include "front/screens/directMatch.h"
#include "platform/core/notBuilt.h"
#include "platform/display/displayDevice.h"
#include "platform/input/inputDevice.h"
#include "platform/shell/main.h"

#include <cstdio>

using namespace port::win32;

int32_t gScreenId = 0;
int32_t gReturnScreenId = 0;
int32_t gPlayAgain = 0;

namespace {
int32_t gPostedCommand = 0;
bool gCommandPosted = false;
} // namespace

// No screens exist yet, so the front end cannot start and the program ends.
int StartFrontEnd() {
    if (DirectMatchRequested()) return StartDirectMatchServices();
    std::fprintf(stderr, "vesker: the front end is not built yet.\n");
    return 0;
}

void RunScreenMachine() {
    if (DirectMatchRequested()) {
        const int code = RunDirectMatch();
        if (code != 0) ExitProgram(code);
        return;
    }
}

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

// No screen draws yet.
void PaintApplication(HWND) {}

// No screen can be made yet, so a chain ends at once with its first screen's id refused.
ScreenResult RunScreenChain(ScreenId) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "RunScreenChain");
    return kResultQuitChain;
}

void SnapshotScreen() {}

void ReleaseScreenSnapshot() {}
