// What the platform layer calls of the front end: the window's repaint, move and activation
// work, typed keys, the display switch and palette, and the front-end file lookup. The front
// end defines them.
#pragma once

#include "port/win32/types.h"

#include <cstdint>

// 1 while the 3D game view is shown and refreshed.
extern int32_t gGameViewActive;

// Switches the display between full screen and a window when the state differs (a failed
// switch to full screen falls back to a window), refreshes the client rectangle copies,
// stores the "Full screen" setting, saves the settings when asked and repaints; 1 on success.
int SetFullScreen(int fullScreen, int save);
// 1 when a display exists (its palette realized), else 0.
int RealizeDisplayPalette();

// Appends a typed character or an edit code (29 delete, 30 left, 31 right) to the typed-key
// ring that text-entry panels read.
void QueueTypedKey(int code);
void OnWindowMove(port::win32::HWND window, int x, int y);
void OnActivateApp(port::win32::HWND window, int active, uint32_t thread);
// The repaint work of the main window.
void PaintApplication(port::win32::HWND window);

// The full path of a front-end file of a directory kind (0 "data\select" bmp, 1 buttons,
// 2 movies rle, 3 "data\hud" bmp, 4 control buttons, 5 "data\select\control" bmp) when it
// exists, else the bare name; one buffer shared by all calls.
const char* GetFrontEndFilePath(int kind, const char* name);
