// The game systems of a match: the scene and the view cameras (a stand-in until they are
// built: no scene, no cameras).
#pragma once

#include "platform/matchServices.h"
#include "world/matchServices.h"

namespace port::rwl {
struct RwlScene;
}
// The 3D-library scene that models with children are drawn through.
extern port::rwl::RwlScene* gWorldScene;
