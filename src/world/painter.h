// The coat sprayer (a stand-in until it is built: only its model preloading exists, and it
// loads nothing).
#pragma once

#include "platform/core/vector.h"
#include "world/base.h"

#include <cstdint>

// A coat booth; none sprays yet, so no cycle ever crosses a spray.
class Painter : public GameObject {
public:
    // The first spraying booth whose spray the segment from -> to passes, or null.
    static Painter* FindCrossed(const CollisionBox& bounds, const Vec3& from, const Vec3& to);

    // The coat the booth gives (1-7).
    int32_t coat = 0;
};

void PreloadSprayerModels();
