// Models built from geometry: walls, fences, banners, ground strips and billboards between
// two ground points (a stand-in until the model manager is built: the instance only keeps
// its kind and first corner).
#pragma once

#include "world/frontServices.h"
