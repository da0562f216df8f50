/*
 * Keeps riders and rockets in global lists from construction to destruction, and copies a rider's
 * control word to its mounted rocket.
 */
#include "world/pending/matchPending.h"

int32_t gGameMode = 0;
int32_t gPlayStarted = 0;
Scene3D* gScene = nullptr;
IntrusiveList<ListNode> gRiders;
IntrusiveList<ListNode> gRockets;

void SpawnBalls() {}

void UpdateAnnouncer() {}

Rider::Rider() {
    tag = MakeObjectTag("ride");
    gRiders.Append(this);
}

Rider::~Rider() {
    // The rocket may already carry another rider; only a link back to this one is cut.
    if (rocket && rocket->rider == this) rocket->rider = nullptr;
    gRiders.Remove(this);
}

void Rider::SetControlWord(uint32_t word) {
    // Must come before the new word is stored, or both fields would be equal.
    previousControlWord = controlWord;
    controlWord = word;
    if (rocket) rocket->controlWord = word;
}

void Rider::CopyRocketState() {
    if (rocket) CopyState(rocket);
}

Rocket::Rocket() {
    tag = MakeObjectTag("rock");
    gRockets.Append(this);
}

Rocket::~Rocket() {
    if (rider && rider->rocket == this) rider->rocket = nullptr;
    gRockets.Remove(this);
}

Cable::Cable() {
    tag = MakeObjectTag("cabl");
}

Cable::~Cable() = default;
