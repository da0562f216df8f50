// Keyboard accelerator tables: a key-down matching an entry becomes WM_COMMAND.
#pragma once

#include "port/win32/messages.h"

namespace port::win32 {

inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// When the message is a key-down that matches an entry (key and the Shift, Ctrl and Alt
// states), sends WM_COMMAND (command id, 1 in the high word) to the window and answers 1.
int TranslateAccelerator(HWND window, HACCEL table, const MSG* msg);

} // namespace port::win32
