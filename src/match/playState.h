// The play state: the game mode, the start flag and the players' records (a stand-in until
// the play state is built). What the world uses of it is declared in world/matchServices.h.
#pragma once

#include "world/matchServices.h"
