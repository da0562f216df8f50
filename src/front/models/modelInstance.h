// One placed use of a model (a stand-in: instances only record what they were made as and
// where they were placed). The class is declared in world/frontServices.h.
#pragma once

#include "world/frontServices.h"

#include <cstdint>

// Instances made and not yet deleted.
int32_t LiveModelInstanceCount();
