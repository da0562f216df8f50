// The optional force-feedback library, found by name through LoadLibraryA and
// GetProcAddress (port/win32/module.h), over SDL haptics. Port n is the n-th haptic device.
// The library counts as installed only where it can work (Installed below), so a machine
// without a haptic device takes the game's missing-library path and skips the stick probe.
// Strengths are in hundredths of the device's full force (100 = full), directions in
// degrees, durations in milliseconds.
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

// Whether the library is installed on this machine. The setting VESKER_FORCE_FEEDBACK
// decides: "on" always (headless its stick answers on no port), "off" never; otherwise
// only when not headless and SDL finds a haptic device. A plugged-in fake stick (below)
// always has its library.
bool Installed();
// The haptic devices SDL finds, ports 1 to n (0 when haptics cannot start).
int HapticDevices();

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
