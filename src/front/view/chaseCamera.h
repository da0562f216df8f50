// The camera controller that steers a view camera behind a rider: riding, trailing on foot,
// or creeping after it. The class is declared with the world's front-end services, which
// construct and drive it.
#pragma once

#include "front/controlBits.h"
#include "world/frontServices.h"

// Adds 360 below -180 and subtracts 360 above 180.
float WrapDegrees(float angle);
