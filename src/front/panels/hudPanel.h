// The heads-up display (a stand-in until it is built: it only names the rider it follows).
// The class is declared in match/frontServices.h.
#pragma once

#include "match/frontServices.h"
