/*
 * Answers the cameras' questions about whatever object they follow. The rider queries share one
 * tag check and give a fixed fallback for null or any other object, so callers need not test the
 * type first.
 */
#include "front/view/cameraTargets.h"

#include "match/combatScore.h"
#include "match/referee.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/floatMath.h"
#include "world/base.h"
#include "world/replayFile.h"
#include "world/replayRecorder.h"

#include <cstdio>

namespace {

// The tag is what makes the cast valid, so it is tested first.
Rider* AsRider(GameObject* object) {
    return object && object->tag == FourCharTag("ride") ? static_cast<Rider*>(object) : nullptr;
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
    return rider ? rider->GetHeading() : 0.0f;
}

bool RocketAnchoredBothSides(Rocket* rocket) {
    return rocket && rocket->IsAnchoredBothSides();
}

bool RocketHasAttachments(Rocket* rocket) {
    return rocket && rocket->HasAttachments();
}

ModelInstance* TargetModel(GameObject* target) {
    Rider* rider = AsRider(target);
    return rider ? rider->bodyModel : nullptr;
}

// Null starts at the head of the list, and an empty list gives null.
GameObject* NextRider(GameObject* rider) {
    ListNode* node = rider ? static_cast<ListNode*>(static_cast<Rider*>(rider))->next : nullptr;
    if (!AsRider(rider) || !node) node = gRiders.head;
    return static_cast<Rider*>(node);
}

void SaveReplayWindow() {
    if (!SaveUserReplay()) ShowMessage("Replay not saved", 3000);
}

ModelInstance* NextViewedRiderModel(ModelInstance* model) {
    return gReplayRecorder ? gReplayRecorder->NextViewedRider(model) : model;
}

// Shows nothing unless gMatchOverState is 2. The place is stored from 0, so 0 reads as 1, and
// snprintf cuts the text to 63 characters.
void ShowObservedRider(GameObject* target) {
    Rider* rider = AsRider(target);
    if (!rider || gMatchOverState != 2) return;
    char text[64];
    std::snprintf(text, sizeof text, "Observation Cam: %s/Place: %d", rider->name,
                  int(rider->place) + 1);
    ShowMessage(text, 5000);
}
