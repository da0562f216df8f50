// The computer riders' controller (a stand-in until it is built: a controller that sends no
// control word).
#pragma once

#include "world/matchServices.h"
