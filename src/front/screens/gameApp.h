// The front end's screen machine (the screens themselves are not built yet).
#pragma once

#include <cstdint>

// The in-game menu.
constexpr int32_t kScreenPauseMenu = 18;

// Starts the front end; 1 when it is ready, 0 when an opening screen ended the program.
int StartFrontEnd();
// Runs screens until one asks to quit.
void RunScreenMachine();
// Frees what StartFrontEnd made.
void ShutdownFrontEnd();

// Keeps the command for the next PumpScreenMessages; a later post replaces it.
void PostScreenCommand(int32_t command);
// 1 with *command 0 when nothing was posted, else 0 with the posted command (taken).
int PumpScreenMessages(int32_t* command);
