// The panel base: a raster drawn over or around the view, its position, alignment and
// lifetime timer (a stand-in until the panels are built: panels keep their position and
// timer and draw nothing). The class is declared in match/frontServices.h.
#pragma once

#include "match/frontServices.h"
