#include "world/gameCommands.h"

int32_t gRunState = 0;
int32_t gPausedByCommand = 0;
int32_t gFogMode = 0;
float gFogDensity = 0.0f;
float gDeviceLevel = 0.0f;
int32_t gHelpShowing = 0;

int HandleGameCommand(port::win32::HWND, int) {
    return 0;
}
