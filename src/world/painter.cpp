#include "world/painter.h"

void PreloadSprayerModels() {}

Painter* Painter::FindCrossed(const CollisionBox&, const Vec3&, const Vec3&) {
    return nullptr;
}
