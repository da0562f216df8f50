#include "front/view/cameraTargets.h"

#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/floatMath.h"
#include "platform/core/notBuilt.h"
#include "world/base.h"

namespace {

Rider* AsRider(GameObject* object) {
    return object && object->tag == MakeObjectTag("ride") ? static_cast<Rider*>(object) : nullptr;
}

} // namespace

int32_t TargetRiderState(GameObject* target) {
    Rider* rider = AsRider(target);
    return rider ? rider->state : 4;
}

Rocket* TargetRocket(GameObject* target) {
    Rider* rider = AsRider(target);
    return rider ? rider->rocket : nullptr;
}

float TargetHeading(GameObject* target) {
    Rider* rider = AsRider(target);
    if (!rider) return 0.0f;
    // The rider's heading: its forward axis on the ground, 0 degrees along +y.
    Vec3 forward{0.0f, 1.0f, 0.0f};
    rider->GetForwardAxis(&forward);
    return Atan2Degrees(-forward.x, forward.y);
}

// The rocket's cable state and the riders' models are not on this branch yet: a rocket counts
// as free of cables and a rider as without a model (see the view notes).
bool RocketAnchoredBothSides(Rocket*) {
    return false;
}

bool RocketHasAttachments(Rocket*) {
    return false;
}

ModelInstance* TargetModel(GameObject*) {
    return nullptr;
}

GameObject* NextRider(GameObject* rider) {
    ListNode* node = rider ? static_cast<ListNode*>(static_cast<Rider*>(rider))->next : nullptr;
    if (!AsRider(rider) || !node) node = gRiders.head;
    return static_cast<Rider*>(node);
}

void SaveReplayWindow() {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "ReplayRecorder::Save");
}

ModelInstance* NextViewedRiderModel(ModelInstance* model) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "ReplayRecorder::NextViewedRider");
    return model;
}

void ShowObservedRider(GameObject*) {}
