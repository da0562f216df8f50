// The heads-up display (a stand-in until it is built: it names the rider it follows and
// loads and draws its picture "hud12", whose height the view leaves for it).
// The class is declared in match/frontServices.h.
#pragma once

#include "match/frontServices.h"
