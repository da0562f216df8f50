// Test and script injection: events that enter the message queue exactly as SDL events
// do (the same key translation, the same window messages). Keys are named by SDL's
// scancode names ("A", "Left", "Keypad 4", "Return", "F5", "Left Ctrl").
#pragma once

namespace port::win32 {

enum class InjectedWindowEvent {
    kFocusGained,
    kFocusLost,
    kMinimized,
    kRestored,
    kMoved,
    kExposed,
    kClose
};

// Modifier and lock flags for injected keys.
inline constexpr unsigned kInjectShift = 0x1;
inline constexpr unsigned kInjectCtrl = 0x2;
inline constexpr unsigned kInjectAlt = 0x4;
inline constexpr unsigned kInjectNumLock = 0x8;

// False when the key name is unknown.
bool InjectKey(const char* scancodeName, bool down, bool repeat = false, unsigned modifiers = 0);
void InjectText(const char* utf8);
void InjectMouseMotion(int x, int y);
// button: 1 left, 2 middle, 3 right.
void InjectMouseButton(int button, bool down, int x, int y);
void InjectWindowEvent(InjectedWindowEvent kind, int x = 0, int y = 0);
void InjectQuit();
// The system reports a display change (a display connected, gone or turned).
void InjectDisplayEvent();

} // namespace port::win32
