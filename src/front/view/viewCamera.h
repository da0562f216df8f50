// The game view camera over a 3D camera (a stand-in until the view is built: it keeps its
// offset and size). The class is declared in match/frontServices.h.
#pragma once

#include "match/frontServices.h"
