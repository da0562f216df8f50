/*
 * Accepts the shell's mouse and key messages and drops them. The definitions are weak, so real
 * input code linked in takes their place. Only UpdateMouseCapture computes anything, from the
 * shell's activity and menu flags.
 */
#include "platform/pending/inputPending.h"

#include "platform/main.h"

[[gnu::weak]] InputManager* gInputManager = nullptr;

// No manager is ever made here, so there is nothing to free.
[[gnu::weak]] void DestroyInputManager() { gInputManager = nullptr; }
[[gnu::weak]] void ShutdownInputDevices() {}
[[gnu::weak]] void OnKeyMessage(int, int, uint32_t) {}
[[gnu::weak]] void OnMouseMove(int, int) {}
[[gnu::weak]] void OnLeftButtonDown(int, int, uint32_t) {}
[[gnu::weak]] void OnLeftButtonUp(int, int, uint32_t) {}
[[gnu::weak]] void OnRightButtonDown(int, int, uint32_t) {}
[[gnu::weak]] void OnRightButtonUp(int, int, uint32_t) {}
[[gnu::weak]] void OnMiddleButtonDown(int, int, uint32_t) {}
[[gnu::weak]] void OnMiddleButtonUp(int, int, uint32_t) {}
// No mouse bindings: the capture is computed but changes nothing.
[[gnu::weak]] int UpdateMouseCapture() { return gAppActive && gWindowActive && !gMenuOpen ? 1 : 0; }
