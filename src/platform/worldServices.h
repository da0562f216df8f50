// What the platform layer calls of the game world: the game's main function, the tick count
// the deterministic random numbers are salted with, and the game's menu commands. The world
// defines them.
#pragma once

#include "port/win32/types.h"

#include <cstdint>

// Simulation ticks since the match clock was reset.
extern int32_t gTickCount;
// The game's main function: front end from start to end. 1 when the front end fails.
int RunMainLoop();

// 0 outside a match, 1 running, 2 paused.
extern int32_t gRunState;
// 1 when the menu command was the game's; 0 hands it back to the shell.
int HandleGameCommand(port::win32::HWND window, int command);
