// The front end's screen machine (the screens themselves are not built yet). Its services
// to the platform layer and the world are declared in their service headers.
#pragma once

#include "match/frontServices.h"
#include "platform/frontServices.h"
#include "world/frontServices.h"
