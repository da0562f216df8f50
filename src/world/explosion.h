// Explosions: the animated blast of a wrecked cycle, a bomb or a hook (a stand-in until they
// are built: none is made).
#pragma once

#include "world/base.h"

#include <cstdint>

class Explosion : public GameObject {
public:
    // An explosion at the source (type 0 cycles, 1 bombs and hooks); null while not built.
    static Explosion* Create(GameObject* source, int32_t type);
};
