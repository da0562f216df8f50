// The rocket cycle (a stand-in until it is built: it holds its rider and control word).
// The class is declared in world/matchServices.h.
#pragma once

#include "world/matchServices.h"
