// Stand-ins for front-end services until they are on main (same signatures).
#pragma once

#include "port/win32/types.h"

#include <cstdint>

// 1 while the 3D game view is shown.
extern int32_t gGameViewActive;

// Switches the display between full screen and a window when the state differs (a failed
// switch to full screen falls back to a window), refreshes the client rectangle copies,
// stores the "Full screen" setting, saves the settings when asked and repaints.
int SetFullScreen(int fullScreen, int save);
void QueueTypedKey(int code);
void OnWindowMove(port::win32::HWND window, int x, int y);
void OnActivateApp(port::win32::HWND window, int active, uint32_t thread);
void PaintApplication(port::win32::HWND window);
int RealizeDisplayPalette();
