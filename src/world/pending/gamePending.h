// Stand-ins for the game's main function and its command handler until they are on main
// (same signatures).
#pragma once

#include "port/win32/types.h"

#include <cstdint>

// 0 outside a match, 1 running, 2 paused.
extern int32_t gRunState;

// The game's main function; without a front end it returns 1 at once.
int RunMainLoop();
// 1 when the command was the game's; 0 hands it back to the shell.
int HandleGameCommand(port::win32::HWND window, int command);
