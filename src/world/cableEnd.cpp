/*
 * Fixes a cable end to an object: the stored world or local point yields the other first, because
 * FinishAttach needs the world point to read the velocity there.
 */
#include "world/cableEnd.h"

#include "world/base.h"
#include "world/frameLoop.h"

void CableEnd::AttachAtWorldPoint(GameObject* target) {
    target->WorldToLocal(&localPoint, worldPoint);
    FinishAttach(target);
}

void CableEnd::AttachAtLocalPoint(GameObject* target) {
    target->LocalToWorld(&worldPoint, localPoint);
    FinishAttach(target);
}

void CableEnd::FinishAttach(GameObject* target) {
    object = target;
    flag = 0;
    target->GetPointVelocity(&worldVelocity, worldPoint);
    cable = nullptr;
    tickStamp = gTickCount;
    mark = -1;
    previousWorldPoint = worldPoint;
}
