// Model instances of named model files and their 3D-library clumps (a stand-in until the
// model manager is built: no model file loads).
#pragma once

#include "world/frontServices.h"
