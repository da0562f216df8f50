// Stand-in for the shell's view rectangle until it lands.
#pragma once

#include "port/win32/types.h"

// The display's screen rectangle, copied at start-up; the game view's area.
extern port::win32::RECT gViewRect;
