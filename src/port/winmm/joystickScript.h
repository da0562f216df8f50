// Scripted joysticks for headless runs: the joystick lines of the file that
// VESKER_INPUT_SCRIPT names (its other lines belong to the window's input script):
//   <ms> joystick attach <axes 0-6> <buttons 0-32>   plugs in scripted stick n (0, 1, ...)
//   <ms> joystick axis <n> <axis 0-5> <position 0-65535>
//   <ms> joystick button <n> <button 0-31> down|up
//   <ms> joystick unplug <n>
//   <ms> joystick replug <n>
// Times count milliseconds of the multimedia clock from the first look at the joysticks.
// A malformed joystick line is reported once on stderr and skipped.
#pragma once

#include <string>

namespace port::winmm {

// Loads the joystick lines of a script (replacing any loaded); false when it cannot be read.
bool LoadJoystickScript(const std::string& path);
// Applies every scripted joystick event due at nowMs; the first call sets the start. The
// script of VESKER_INPUT_SCRIPT is loaded at the first call.
void FeedJoystickScript(unsigned nowMs);
int PendingJoystickEvents();
void ClearJoystickScript();

} // namespace port::winmm
