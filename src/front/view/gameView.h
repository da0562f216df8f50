// The game view: one frame of play on the screen (not built yet: it draws nothing). Its
// services to the platform layer and the world are declared in their service headers.
#pragma once

#include "match/frontServices.h"
#include "platform/frontServices.h"
#include "world/frontServices.h"

struct DisplayPalette;
// The display palette of the game's 8-bit palette (made by the scene renderer; none yet).
extern DisplayPalette* gGamePalette;
