// Skeleton while the rider and rocket classes are stand-ins: cables keep their ends and
// nothing more.
#include "match/cable.h"

#include "world/frameLoop.h"

#include "world/matchServices.h"
#include <initializer_list>

IntrusiveList<ListNode> gCables;

const char* const kCableNames[kCableKindCount] = {
    "", "Heavy Cable!", "Fine Line!", "Barbed Wire!", "Shrinker Line!", "Bungee Cord!"};
const int32_t kCableSoundByKind[kCableKindCount] = {1, 2, 3, 4, 4, 6};
const CableSpring kCableSprings[kCableKindCount] = {{5.0f, 1.0f, 800.0f}, {5.0f, 1.0f, 800.0f},
                                                    {5.0f, 1.0f, 800.0f}, {5.0f, 1.0f, 800.0f},
                                                    {5.0f, 1.0f, 800.0f}, {20.0f, 0.1f, 50.0f}};

Cable* Cable::Create(int32_t newKind, GameObject* newOwner, const CableEnd& newEndA,
                     const CableEnd& newEndB) {
    auto* cable = new Cable;
    cable->Init(newKind, newOwner, newEndA, newEndB);
    return cable;
}

Cable::Cable() {
    tag = MakeObjectTag("cabl");
    gCables.Append(this);
}

void Cable::Init(int32_t newKind, GameObject* newOwner, const CableEnd& newEndA,
                 const CableEnd& newEndB) {
    kind = newKind;
    launcher = newOwner;
    owner = newOwner;
    endA = newEndA;
    endB = newEndB;
    for (CableEnd* end : {&endA, &endB}) {
        end->next = end->previous = nullptr;
        end->cable = this;
        if (end->object) end->object->AddAttachment(end);
    }
}

Cable::~Cable() {
    for (CableEnd* end : {&endA, &endB}) {
        if (end->object) end->object->RemoveAttachment(end);
    }
    gCables.Remove(this);
}

void Cable::Release() {
    Kill();
}
void Cable::Remove() {
    Kill();
}
void Cable::Update() {}
void Cable::ApplyForces(int) {}
void Cable::ApplyConstraints() {}
void Cable::RecordFrame() {}
void Cable::PlaceModel() {}

void GetCableEnd(Cable* cable, int index, GameObject** object, Vec3* worldPoint) {
    const CableEnd& end = index == 0 ? cable->endA : cable->endB;
    *object = end.object;
    *worldPoint = end.worldPoint;
}

const Vec3& GetCableContactPoint(Cable* cable) {
    return cable->contactPoint;
}

GameObject* CableObject(Cable* cable) {
    return cable;
}
