// Stand-ins for the game's command handler until it is on main (same signatures).
#pragma once

#include "port/win32/types.h"

#include <cstdint>

// 0 outside a match, 1 running, 2 paused.
extern int32_t gRunState;

// 1 when the command was the game's; 0 hands it back to the shell.
int HandleGameCommand(port::win32::HWND window, int command);
