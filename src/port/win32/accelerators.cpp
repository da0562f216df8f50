/*
 * Keeps copies of accelerator entries behind a handle and turns a matching key-down into a
 * WM_COMMAND sent to the window. The first matching entry wins, and a table lives until
 * DestroyAcceleratorTable deletes it.
 */
#include "port/win32/accelerators.h"

#include "port/win32/keys.h"

#include <vector>

namespace port::win32 {

struct AcceleratorTable {
    std::vector<ACCEL> entries;
};

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
    if (!entries || count <= 0) return nullptr;
    return new AcceleratorTable{std::vector<ACCEL>(entries, entries + count)};
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    if (!table) return 0;
    delete table;
    return 1;
}

int TranslateAccelerator(HWND window, HACCEL table, const MSG* msg) {
    if (!window || !table || !msg) return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    for (const ACCEL& a : table->entries) {
        if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam) continue;
        // The modifiers must match exactly, both ways: an entry for Ctrl+S does not fire while
        // Shift is also held.
        if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl ||
            ((a.fVirt & FALT) != 0) != alt)
            continue;
        SendMessage(window, WM_COMMAND, MAKELONG(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

} // namespace port::win32
