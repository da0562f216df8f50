// The shell's view rectangle is on main now: this header only forwards to it.
#pragma once

#include "platform/main.h"
