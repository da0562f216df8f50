// The cable between a cycle and what it hooks (a stand-in until it is built: it holds
// nothing, so its ends have no object). The class is declared in world/matchServices.h.
#pragma once

#include "world/matchServices.h"
