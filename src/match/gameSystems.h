// The game systems of a match: the scene and the view cameras (a stand-in until they are
// built: no scene, no cameras).
#pragma once

#include "platform/matchServices.h"
#include "world/matchServices.h"

// The one-time start-up and shut-down of the game systems.
void StartUpGameSystems();
void ShutDownGameSystems();
