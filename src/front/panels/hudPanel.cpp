#include "front/panels/hudPanel.h"

namespace {
Hud gHudObject;
} // namespace

Hud* gHud = &gHudObject;
