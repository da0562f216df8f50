// The arena object: the floor of the level (its model and surface grid are not built yet).
#pragma once

#include "world/base.h"

class Arena : public GameObject {
public:
    Arena();
    ~Arena() override;
};

// The single arena, or null; floor contacts name it as the object hit.
extern Arena* gArena;
