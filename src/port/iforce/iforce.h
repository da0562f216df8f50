// The optional force-feedback library, found by name through LoadLibraryA and
// GetProcAddress (port/win32/module.h), over SDL haptics. Port n is the n-th haptic device.
// Without a haptic device the library still loads but "_InitStick" answers 0 on every
// port, so the game switches force feedback off. Strengths are in hundredths of the
// device's full force (100 = full), directions in degrees, durations in milliseconds.
//
// Headless (VESKER_HEADLESS=1) no real device is opened; a test may plug in a fake stick
// that answers on one port and records every call.
#pragma once

#include <string>
#include <vector>

namespace port::iforce {

inline constexpr const char* kLibraryName = "iforce.dll";

// Entry point types; every entry takes and returns 32-bit integers.
using Entry0 = int (*)();
using Entry1 = int (*)(int);
using Entry2 = int (*)(int, int);
using Entry3 = int (*)(int, int, int);

// The entry of that name ("_InitStick", "_Jolt", ...) as a generic pointer, to be cast back
// to its own type; null when the library has none.
using GenericEntry = void (*)();
GenericEntry FindEntry(const char* name);

// --- test hooks

struct StickCall {
    std::string name;
    std::vector<int> args;
};
// A fake stick that answers "_InitStick" on this port (1 to 4); 0 removes it.
void UseFakeStick(int port);
// Whether the fake stick's setters and clears report success (they do at first).
void SetFakeStickSucceeds(bool succeeds);
// The calls the fake stick received since the last take.
std::vector<StickCall> TakeStickCalls();

} // namespace port::iforce
