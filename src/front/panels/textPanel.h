// Text panels: printf-formatted text with an optional picture, a counting number, and a
// panel blinking between text and blank (a stand-in until the panels are built: no text is
// rendered). The classes are declared in match/frontServices.h.
#pragma once

#include "match/frontServices.h"
