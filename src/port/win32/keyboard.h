// The keyboard as the system reports it, and the key message a key produces.
#pragma once

#include "port/win32/types.h"

namespace port::win32 {

// Keyboard type for 0 (4, the enhanced 101/102-key keyboard), the subtype for 1 (0), the
// number of function keys for 2 (12); 0 for anything else.
int GetKeyboardType(int typeFlag);

// The virtual key and key parameter of the key-down message that the key named by its
// scancode name ("A", "Left", "Keypad 4", "F12", ...) produces, exactly as the window's
// key messages carry them (no repeat, NumLock as given). False when the name is unknown or
// the key gives no message. The key state tables are left as they were before.
bool KeyDownMessageOf(const char* scancodeName, bool numLock, WPARAM* virtualKey, LPARAM* keyParam);

} // namespace port::win32
