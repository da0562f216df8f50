#include "match/rider.h"

#include "platform/core/notBuilt.h"
#include "world/marker.h"

IntrusiveList<ListNode> gRiders;

Rider::Rider() {
    tag = MakeObjectTag("ride");
    gRiders.Append(this);
}

Rider::~Rider() {
    if (rocket && rocket->rider == this) rocket->rider = nullptr;
    gRiders.Remove(this);
}

void Rider::SetControlWord(uint32_t word) {
    previousControlWord = controlWord;
    controlWord = word;
    if (rocket) rocket->controlWord = word;
}

void Rider::CopyRocketState() {
    if (rocket) CopyState(rocket);
}

Rider* CreateRiderFromMarker(StartMarker* marker) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "Rider::CreateFromMarker");
    auto* rider = new Rider;
    rider->position = marker->position;
    rider->angles = marker->angles;
    return rider;
}

void PlaceRiderOnRocket(Rider* rider, Rocket* rocket) {
    if (rider->rocket && rider->rocket->rider == rider) rider->rocket->rider = nullptr;
    rider->rocket = rocket;
    if (rocket) rocket->rider = rider;
}

void StartRiderAtMarker(Rider*, StartMarker*) {}
void ResetRider(Rider*) {}
void PreloadRiderSounds() {}
