// The model manager: its draw lists, the model scene and the texture animation step (only
// these exist yet). What the world uses of it is declared in world/frontServices.h.
#pragma once

#include "world/frontServices.h"
