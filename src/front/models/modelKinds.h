// Model instances by model kind: the kinds' pools and draw lists (a stand-in until the model
// manager is built: instances are made bare and deleted on release).
#pragma once

#include "world/frontServices.h"
