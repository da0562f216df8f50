// The rules boxes shown before a match, and the race, ball and results boxes after it (a
// stand-in until the panels are built: they time out and count finishers, and print
// nothing). The classes are declared in match/frontServices.h.
#pragma once

#include "match/frontServices.h"
