// The camera controller that follows a game object (only following a target exists yet).
// The class is declared with the world's front-end services, which construct and drive it.
#pragma once

#include "world/frontServices.h"
