// Multimedia joystick functions over SDL game controllers and joysticks.
//
// Joysticks sit in numbered slots (ids 0 to joyGetNumDevs() - 1). A device that is plugged
// in takes the first free slot, or the slot it had before when it comes back; a device that
// is pulled out keeps its slot and answers JOYERR_UNPLUGGED until it returns. Axes read as
// unsigned positions from 0 to 65535 (centre 32768); a game controller gives its sticks and
// triggers as X, Y (left stick), Z (left trigger), R, U (right stick) and V (right trigger),
// and its buttons as A, B, left stick, X, Y, right stick, left and right shoulder, start,
// back, guide and the four pad directions; the pad directions also push the X and Y axes.
//
// Headless (VESKER_HEADLESS=1) no real device is opened: only the fake joysticks of the
// test hooks below exist.
#pragma once

#include "port/win32/types.h"

namespace port::winmm {

using win32::DWORD;
using win32::UINT;
using win32::WORD;
using MMRESULT = UINT;

inline constexpr MMRESULT JOYERR_NOERROR = 0;
inline constexpr MMRESULT JOYERR_PARMS = 165;
inline constexpr MMRESULT JOYERR_UNPLUGGED = 167;

inline constexpr UINT JOYSTICKID1 = 0;

// Flags of JOYINFOEX::dwFlags.
inline constexpr DWORD JOY_RETURNX = 0x001;
inline constexpr DWORD JOY_RETURNY = 0x002;
inline constexpr DWORD JOY_RETURNZ = 0x004;
inline constexpr DWORD JOY_RETURNR = 0x008;
inline constexpr DWORD JOY_RETURNU = 0x010;
inline constexpr DWORD JOY_RETURNV = 0x020;
inline constexpr DWORD JOY_RETURNPOV = 0x040;
inline constexpr DWORD JOY_RETURNBUTTONS = 0x080;
inline constexpr DWORD JOY_RETURNALL = 0x0FF;
inline constexpr DWORD JOY_RETURNCENTERED = 0x400;
inline constexpr DWORD JOY_USEDEADZONE = 0x800;

inline constexpr DWORD JOY_POVCENTERED = 0xFFFF;

// Axis positions run from 0 to this value.
inline constexpr DWORD kJoystickAxisMax = 65535;
inline constexpr int kJoystickMaxAxes = 6;
inline constexpr int kJoystickMaxButtons = 32;

struct JOYINFO {
    UINT wXpos;
    UINT wYpos;
    UINT wZpos;
    UINT wButtons;
};

struct JOYINFOEX {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwXpos;
    DWORD dwYpos;
    DWORD dwZpos;
    DWORD dwRpos;
    DWORD dwUpos;
    DWORD dwVpos;
    DWORD dwButtons;      // bit n: button n held
    DWORD dwButtonNumber; // how many buttons are held
    DWORD dwPOV;          // hundredths of a degree, JOY_POVCENTERED when centred
};

struct JOYCAPSA {
    char szPname[32];
    UINT wXmin;
    UINT wXmax;
    UINT wYmin;
    UINT wYmax;
    UINT wZmin;
    UINT wZmax;
    UINT wNumButtons;
    UINT wRmin;
    UINT wRmax;
    UINT wUmin;
    UINT wUmax;
    UINT wVmin;
    UINT wVmax;
    UINT wNumAxes;
    UINT wMaxButtons;
};

// The number of joystick slots (ids); not the number of joysticks plugged in.
UINT joyGetNumDevs();
MMRESULT joyGetPos(UINT id, JOYINFO* info);
MMRESULT joyGetPosEx(UINT id, JOYINFOEX* info);
MMRESULT joyGetDevCapsA(UINT id, JOYCAPSA* caps, UINT size);

// --- test and script hooks: fake joysticks that behave as plugged-in devices.

struct FakeJoystickSpec {
    const char* name = "Test Pad";
    int axes = 2;     // 0 to 6
    int buttons = 10; // 0 to 32
};

// Plugs a fake joystick in; returns its id, or -1 when every slot is taken.
int AttachFakeJoystick(const FakeJoystickSpec& spec);
// Pulls it out: its slot answers JOYERR_UNPLUGGED until ReattachFakeJoystick.
void DetachFakeJoystick(int id);
void ReattachFakeJoystick(int id);
// Position 0 to 65535 of axis 0-5 (X, Y, Z, R, U, V).
void SetFakeJoystickAxis(int id, int axis, DWORD position);
void SetFakeJoystickButton(int id, int button, bool down);
// Forgets every fake joystick and frees their slots.
void ResetFakeJoysticks();

} // namespace port::winmm
