// Stand-ins for the input devices and the input manager until they are on main (same
// signatures): no devices, no manager.
#pragma once

#include <cstdint>

class InputManager;
// Null while no input manager runs.
extern InputManager* gInputManager;
// Deletes the input manager and clears the pointer.
void DestroyInputManager();

void ShutdownInputDevices();
void OnKeyMessage(int virtualKey, int down, uint32_t keyFlags);
void OnMouseMove(int x, int y);
void OnLeftButtonDown(int x, int y, uint32_t keys);
void OnLeftButtonUp(int x, int y, uint32_t keys);
void OnRightButtonDown(int x, int y, uint32_t keys);
void OnRightButtonUp(int x, int y, uint32_t keys);
void OnMiddleButtonDown(int x, int y, uint32_t keys);
void OnMiddleButtonUp(int x, int y, uint32_t keys);
int UpdateMouseCapture();
