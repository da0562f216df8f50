// Rocket cycle and cable settings of a match, and the cheat words (a stand-in until they
// are built: no cheat word is known).
#pragma once

#include "platform/matchServices.h"
