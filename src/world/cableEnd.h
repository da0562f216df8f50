// One end of a cable where it is fixed to a game object, on that object's attachment list.
#pragma once

#include "platform/core/matrix.h"

#include <cstdint>

class Cable;
class GameObject;

class CableEnd {
public:
    // Fixes the end at its stored world point on the object.
    void AttachAtWorldPoint(GameObject* target);
    // Fixes the end at its stored local point on the object.
    void AttachAtLocalPoint(GameObject* target);

    CableEnd* next = nullptr;
    CableEnd* previous = nullptr;
    // Cleared when that object is destroyed.
    GameObject* object = nullptr;
    // 0 when attached; the cable counts strain ticks in it.
    int32_t flag = 0;
    Vec3 localPoint{};
    Vec3 worldPoint{};
    Vec3 worldVelocity{};
    Cable* cable = nullptr;
    int32_t tickStamp = 0;
    int32_t mark = -1;
    Vec3 previousWorldPoint{};

private:
    void FinishAttach(GameObject* target);
};
