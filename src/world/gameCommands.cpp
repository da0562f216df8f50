#include "world/gameCommands.h"

int32_t gRunState = 0;

// Without a match no menu command is the game's; the shell handles them all.
int HandleGameCommand(port::win32::HWND, int) {
    return 0;
}
