/*
 * Translates SDL key events into Windows key messages and keeps the key states that the query
 * functions report. TranslateSdlKey looks up the PC key and updates the async state when an event
 * is seen; NoteKeyMessageTaken updates the queue-side state and the toggles when the resulting
 * message is taken. GetKeyState reads the second set and GetAsyncKeyState the first, so the two
 * can differ while a message waits. All of these states sit behind one mutex. GetKeyNameText needs
 * none of them and works from the key parameter alone.
 */
#include "port/win32/keys.h"

#include "port/win32/windowInternal.h"

#include <cstring>
#include <mutex>

namespace port::win32 {
namespace {

// The scan code alone does not identify a key: Enter and keypad Enter are both VK_RETURN with scan
// 0x1C, and only the extended flag tells them apart.
struct KeyCode {
    int vk;
    int scan; // PC set-1 scan code
    bool extended;
};

// The letters' scan codes, A to Z.
constexpr int kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Numeric pad: digits with NumLock, else the editing keys without the extended bit.
struct PadKey {
    SDL_Scancode code;
    int digitVk;
    int navigationVk;
    int scan;
};
constexpr PadKey kPadKeys[] = {
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME, 0x47},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP, 0x48},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR, 0x49},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT, 0x4B},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR, 0x4C},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT, 0x4D},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END, 0x4F},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN, 0x50},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT, 0x51},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, VK_INSERT, 0x52},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE, 0x53},
};

// Every other key the game sees.
struct OtherKey {
    SDL_Scancode code;
    KeyCode key;
};
// Several SDL keys may map to one virtual key, as both Shift keys do to VK_SHIFT; TranslateSdlKey
// allows for this when one of them is released.
constexpr OtherKey kOtherKeys[] = {
    {SDL_SCANCODE_0, {'0', 0x0B, false}},
    {SDL_SCANCODE_RETURN, {VK_RETURN, 0x1C, false}},
    {SDL_SCANCODE_ESCAPE, {VK_ESCAPE, 0x01, false}},
    {SDL_SCANCODE_BACKSPACE, {VK_BACK, 0x0E, false}},
    {SDL_SCANCODE_TAB, {VK_TAB, 0x0F, false}},
    {SDL_SCANCODE_SPACE, {VK_SPACE, 0x39, false}},
    {SDL_SCANCODE_MINUS, {VK_OEM_MINUS, 0x0C, false}},
    {SDL_SCANCODE_EQUALS, {VK_OEM_PLUS, 0x0D, false}},
    {SDL_SCANCODE_LEFTBRACKET, {VK_OEM_4, 0x1A, false}},
    {SDL_SCANCODE_RIGHTBRACKET, {VK_OEM_6, 0x1B, false}},
    {SDL_SCANCODE_BACKSLASH, {VK_OEM_5, 0x2B, false}},
    {SDL_SCANCODE_NONUSHASH, {VK_OEM_5, 0x2B, false}},
    {SDL_SCANCODE_SEMICOLON, {VK_OEM_1, 0x27, false}},
    {SDL_SCANCODE_APOSTROPHE, {VK_OEM_7, 0x28, false}},
    {SDL_SCANCODE_GRAVE, {VK_OEM_3, 0x29, false}},
    {SDL_SCANCODE_COMMA, {VK_OEM_COMMA, 0x33, false}},
    {SDL_SCANCODE_PERIOD, {VK_OEM_PERIOD, 0x34, false}},
    {SDL_SCANCODE_SLASH, {VK_OEM_2, 0x35, false}},
    {SDL_SCANCODE_NONUSBACKSLASH, {VK_OEM_102, 0x56, false}},
    {SDL_SCANCODE_CAPSLOCK, {VK_CAPITAL, 0x3A, false}},
    {SDL_SCANCODE_F11, {VK_F11, 0x57, false}},
    {SDL_SCANCODE_F12, {VK_F12, 0x58, false}},
    {SDL_SCANCODE_PRINTSCREEN, {VK_SNAPSHOT, 0x37, true}},
    {SDL_SCANCODE_SCROLLLOCK, {VK_SCROLL, 0x46, false}},
    {SDL_SCANCODE_PAUSE, {VK_PAUSE, 0x45, false}},
    {SDL_SCANCODE_INSERT, {VK_INSERT, 0x52, true}},
    {SDL_SCANCODE_HOME, {VK_HOME, 0x47, true}},
    {SDL_SCANCODE_PAGEUP, {VK_PRIOR, 0x49, true}},
    {SDL_SCANCODE_DELETE, {VK_DELETE, 0x53, true}},
    {SDL_SCANCODE_END, {VK_END, 0x4F, true}},
    {SDL_SCANCODE_PAGEDOWN, {VK_NEXT, 0x51, true}},
    {SDL_SCANCODE_RIGHT, {VK_RIGHT, 0x4D, true}},
    {SDL_SCANCODE_LEFT, {VK_LEFT, 0x4B, true}},
    {SDL_SCANCODE_DOWN, {VK_DOWN, 0x50, true}},
    {SDL_SCANCODE_UP, {VK_UP, 0x48, true}},
    {SDL_SCANCODE_NUMLOCKCLEAR, {VK_NUMLOCK, 0x45, true}},
    {SDL_SCANCODE_KP_DIVIDE, {VK_DIVIDE, 0x35, true}},
    {SDL_SCANCODE_KP_MULTIPLY, {VK_MULTIPLY, 0x37, false}},
    {SDL_SCANCODE_KP_MINUS, {VK_SUBTRACT, 0x4A, false}},
    {SDL_SCANCODE_KP_PLUS, {VK_ADD, 0x4E, false}},
    {SDL_SCANCODE_KP_ENTER, {VK_RETURN, 0x1C, true}},
    {SDL_SCANCODE_APPLICATION, {VK_APPS, 0x5D, true}},
    {SDL_SCANCODE_LCTRL, {VK_CONTROL, 0x1D, false}},
    {SDL_SCANCODE_RCTRL, {VK_CONTROL, 0x1D, true}},
    {SDL_SCANCODE_LSHIFT, {VK_SHIFT, 0x2A, false}},
    {SDL_SCANCODE_RSHIFT, {VK_SHIFT, 0x36, false}},
    {SDL_SCANCODE_LALT, {VK_MENU, 0x38, false}},
    {SDL_SCANCODE_RALT, {VK_MENU, 0x38, true}},
    {SDL_SCANCODE_LGUI, {VK_LWIN, 0x5B, true}},
    {SDL_SCANCODE_RGUI, {VK_RWIN, 0x5C, true}},
};

// The PC key of an SDL scancode; vk 0 for keys the game never sees.
KeyCode KeyOf(SDL_Scancode code, bool numLock) {
    // SDL numbers the letters in a row and their virtual keys are the ASCII capitals, so one index
    // serves both. For Q, i is 16, which gives 'Q' and scan 0x10.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        int i = code - SDL_SCANCODE_A;
        return {'A' + i, kLetterScan[i], false};
    }
    // Zero is not in this range because SDL places it after 9; it has its own row in kOtherKeys.
    // For 3, i is 2, which gives '3' and scan 0x04.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
        int i = code - SDL_SCANCODE_1;
        return {'1' + i, 0x02 + i, false};
    }
    // The scan codes run on only as far as F10 (0x3B to 0x44). F11 and F12 are 0x57 and 0x58 and
    // so come from the table.
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) {
        int i = code - SDL_SCANCODE_F1;
        return {VK_F1 + i, 0x3B + i, false};
    }
    // With NumLock off, Keypad 4 gives VK_LEFT and scan 0x4B just as the Left arrow does; the
    // cleared extended flag is the only difference left.
    for (const PadKey& p : kPadKeys)
        if (p.code == code) return {numLock ? p.digitVk : p.navigationVk, p.scan, false};
    for (const OtherKey& k : kOtherKeys)
        if (k.code == code) return k.key;
    // A zero virtual key makes TranslateSdlKey return false before it changes any state.
    return {0, 0, false};
}

// The first three arrays are indexed by virtual key and sdlDown by SDL scancode. The separate
// physical record is needed because two keys can share a virtual key, and asyncDown must then hold
// the combined answer.
struct KeyStates {
    std::mutex lock;
    bool down[256] = {}; // as of the key messages taken from the queue
    bool toggled[256] = {};
    bool asyncDown[256] = {}; // as of the events seen
    bool sdlDown[SDL_NUM_SCANCODES] = {};
};

// Created on first use and never deleted, so key queries still work during static destruction.
KeyStates& States() {
    static KeyStates* states = new KeyStates;
    return *states;
}

// Names of the keys by scan code, as the US layout names them.
const char* NameOfScan(int scan, bool extended) {
    // An extended code without a name of its own leaves the switch and is looked up in the plain
    // table below.
    if (extended) {
        switch (scan) {
        case 0x1C:
            return "Num Enter";
        case 0x1D:
            return "Right Ctrl";
        case 0x35:
            return "Num /";
        case 0x37:
            return "Prnt Scrn";
        case 0x38:
            return "Right Alt";
        // Num Lock and Pause share scan 0x45; here it is the extended one, while the plain table
        // names Pause.
        case 0x45:
            return "Num Lock";
        case 0x47:
            return "Home";
        case 0x48:
            return "Up";
        case 0x49:
            return "Page Up";
        case 0x4B:
            return "Left";
        case 0x4D:
            return "Right";
        case 0x4F:
            return "End";
        case 0x50:
            return "Down";
        case 0x51:
            return "Page Down";
        case 0x52:
            return "Insert";
        case 0x53:
            return "Delete";
        case 0x5B:
            return "Left Win";
        case 0x5C:
            return "Right Win";
        case 0x5D:
            return "Application";
        default:
            break;
        }
    }
    // The position in the table is the scan code, so an entry added or removed would shift every
    // later name. Codes 0 and 0x55 have no name, and 0x58 (F12) is the last.
    static const char* const kNames[0x59] = {
        nullptr, "Esc",   "1",         "2",       "3",       "4",     "5",           "6",
        "7",     "8",     "9",         "0",       "-",       "=",     "Backspace",   "Tab",
        "Q",     "W",     "E",         "R",       "T",       "Y",     "U",           "I",
        "O",     "P",     "[",         "]",       "Enter",   "Ctrl",  "A",           "S",
        "D",     "F",     "G",         "H",       "J",       "K",     "L",           ";",
        "'",     "`",     "Shift",     "\\",      "Z",       "X",     "C",           "V",
        "B",     "N",     "M",         ",",       ".",       "/",     "Right Shift", "Num *",
        "Alt",   "Space", "Caps Lock", "F1",      "F2",      "F3",    "F4",          "F5",
        "F6",    "F7",    "F8",        "F9",      "F10",     "Pause", "Scroll Lock", "Num 7",
        "Num 8", "Num 9", "Num -",     "Num 4",   "Num 5",   "Num 6", "Num +",       "Num 1",
        "Num 2", "Num 3", "Num 0",     "Num Del", "Sys Req", nullptr, "\\",          "F11",
        "F12"};
    if (scan > 0 && scan < 0x59) return kNames[scan];
    return nullptr;
}

} // namespace

bool TranslateSdlKey(const SDL_KeyboardEvent& key, UINT& message, WPARAM& virtualKey,
                     LPARAM& keyParam) {
    bool numLock = (key.keysym.mod & KMOD_NUM) != 0;
    SDL_Scancode code = key.keysym.scancode;
    KeyCode k = KeyOf(code, numLock);
    if (k.vk == 0) return false;
    bool down = key.state == SDL_PRESSED;
    KeyStates& s = States();
    std::lock_guard<std::mutex> hold(s.lock);
    // This must be read before asyncDown is updated below, or every first press would look like a
    // repeat.
    bool wasDown = s.asyncDown[k.vk];
    if (code >= 0 && code < SDL_NUM_SCANCODES) {
        // A key held on both sides (two shifts) stays down until both are up.
        s.sdlDown[code] = down;
        bool anyDown = down;
        // The search runs only on a release, since anyDown starts out true for a press. If left
        // Shift goes up while right Shift is held, the loop finds the right one and VK_SHIFT stays
        // down, though the key-up message is still produced.
        for (int other = 0; other < SDL_NUM_SCANCODES && !anyDown; ++other)
            if (s.sdlDown[other] && KeyOf(static_cast<SDL_Scancode>(other), numLock).vk == k.vk)
                anyDown = true;
        s.asyncDown[k.vk] = anyDown;
    }
    // A key-up message always reports that the key was down before. A key-down does so if SDL
    // marks it as a repeat or the virtual key was already down.
    bool previous = down ? (wasDown || key.repeat) : true;
    // The low word is the repeat count, always 1, and the scan code goes into bits 16 to 23. A
    // first press of A without modifiers gives 0x001E0001.
    DWORD param = 1u | (static_cast<DWORD>(k.scan & 0xFF) << 16);
    if (k.extended) param |= kKeyExtendedBit;
    if (previous) param |= kKeyPreviousStateBit;
    if (!down) param |= kKeyTransitionBit;
    bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    // F10 and Alt itself give system messages whatever the modifiers are. Other keys do so only
    // with Alt held and Ctrl up, so Ctrl+Alt combinations arrive as ordinary key messages.
    bool system = k.vk == VK_F10 || k.vk == VK_MENU || (alt && !ctrl);
    if (alt && !ctrl) param |= 1u << 29; // context code: Alt held
    message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    virtualKey = static_cast<WPARAM>(k.vk);
    // Going through a signed 32-bit value extends the top bit if LPARAM is wider, so a key-up
    // parameter comes out negative as it does in a 32-bit program.
    keyParam = static_cast<LPARAM>(static_cast<std::int32_t>(param));
    return true;
}

// Takes the state from the message and not from the live keyboard, so GetKeyState matches the
// point the reader has reached in the queue.
void NoteKeyMessageTaken(UINT message, WPARAM virtualKey, LPARAM keyParam) {
    // The state arrays have 256 entries, so a larger key value must be dropped before it is used
    // as an index.
    if (virtualKey > 255) return;
    bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    if (!down && message != WM_KEYUP && message != WM_SYSKEYUP) return;
    KeyStates& s = States();
    std::lock_guard<std::mutex> hold(s.lock);
    bool repeat = (static_cast<DWORD>(keyParam) & kKeyPreviousStateBit) != 0;
    // Only the first press flips a lock key; auto-repeat carries the previous-state bit, so
    // holding Caps Lock down does not switch it back and forth.
    if (down && !repeat &&
        (virtualKey == VK_CAPITAL || virtualKey == VK_NUMLOCK || virtualKey == VK_SCROLL))
        s.toggled[virtualKey] = !s.toggled[virtualKey];
    s.down[virtualKey] = down;
}

// All four arrays are cleared under one lock, so no query sees a half-reset state. The lock keys
// go back to off as well.
void ResetKeyStates() {
    KeyStates& s = States();
    std::lock_guard<std::mutex> hold(s.lock);
    std::memset(s.down, 0, sizeof s.down);
    std::memset(s.toggled, 0, sizeof s.toggled);
    std::memset(s.asyncDown, 0, sizeof s.asyncDown);
    std::memset(s.sdlDown, 0, sizeof s.sdlDown);
}

int GetKeyNameText(LONG keyParam, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    DWORD param = static_cast<DWORD>(keyParam);
    int scan = static_cast<int>((param >> 16) & 0xFF);
    bool extended = (param & kKeyExtendedBit) != 0;
    // Bit 25: left and right modifier keys are named alike.
    if (param & (1u << 25)) {
        // Scan 0x1D with the extended bit is "Right Ctrl"; with bit 25 also set it becomes plain
        // "Ctrl". The right Shift has a scan code of its own, so it is mapped to the left one
        // instead.
        if (scan == 0x1D || scan == 0x38) extended = false;
        if (scan == 0x36) scan = 0x2A;
    }
    const char* name = NameOfScan(scan, extended);
    // An unknown key leaves an empty string in the buffer, so the caller can use it without
    // checking the result.
    if (!name) {
        buffer[0] = '\0';
        return 0;
    }
    int length = static_cast<int>(std::strlen(name));
    // One byte is kept for the terminator, which the result does not count: "Page Up" in a buffer
    // of 4 becomes "Pag" and returns 3.
    if (length > size - 1) length = size - 1;
    std::memcpy(buffer, name, static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

short GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    KeyStates& s = States();
    std::lock_guard<std::mutex> hold(s.lock);
    // The high bit says that the key is down and the low bit that it is toggled on. Caps Lock held
    // and on gives 0x8001, which as a short is -32767, so callers can test for a negative value.
    int v = (s.down[virtualKey] ? 0x8000 : 0) | (s.toggled[virtualKey] ? 1 : 0);
    return static_cast<short>(static_cast<std::uint16_t>(v));
}

short GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    KeyStates& s = States();
    std::lock_guard<std::mutex> hold(s.lock);
    // Only the high bit is ever set here: the result is -32768 while the key is down and 0
    // otherwise, with no toggle information.
    return static_cast<short>(static_cast<std::uint16_t>(s.asyncDown[virtualKey] ? 0x8000 : 0));
}

} // namespace port::win32
