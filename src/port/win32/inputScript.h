// Scripted keyboard and mouse input for headless runs: the file that VESKER_INPUT_SCRIPT
// names holds one timed event per line, fed into the message queue as SDL events would be
// once that many milliseconds of the multimedia clock have passed since the first look at
// the queue:
//   <ms> key down|up|repeat <key name>      (SDL scancode names: A, Left, Keypad 4, F5)
//   <ms> text <characters>
//   <ms> mouse move <x> <y>
//   <ms> mouse down|up <button 1-3> <x> <y>
//   <ms> close
// Blank lines and lines starting with '#' are skipped; other lines (joystick events are
// read by the joystick stand-in) are left alone. A malformed line is reported once on stderr.
#pragma once

#include <string>

namespace port::win32 {

// Loads the script of a file (replacing any loaded one); false when it cannot be read.
bool LoadInputScript(const std::string& path);
// Injects every scripted event that is due at `nowMs`; the first call sets the start.
void FeedInputScript(unsigned nowMs);
// Events of the loaded script not yet injected.
int PendingScriptedEvents();
void ClearInputScript();

} // namespace port::win32
