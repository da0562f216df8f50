#include "match/cable.h"

#include "platform/core/vector.h"

Cable::Cable() {
    tag = MakeObjectTag("cabl");
}

Cable::~Cable() = default;

void GetCableEnd(Cable*, int, GameObject** object, Vec3* worldPoint) {
    *object = nullptr;
    *worldPoint = Vec3{};
}

const Vec3& GetCableContactPoint(Cable*) {
    static const Vec3 kNone{};
    return kNone;
}
