#include "match/rocket.h"

#include "platform/core/notBuilt.h"
#include "world/marker.h"

IntrusiveList<ListNode> gRockets;

Rocket::Rocket() {
    tag = MakeObjectTag("rock");
    gRockets.Append(this);
}

Rocket::~Rocket() {
    if (rider && rider->rocket == this) rider->rocket = nullptr;
    gRockets.Remove(this);
}

Rocket* CreateRocketFromMarker(StartMarker* marker) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "Rocket::CreateFromMarker");
    auto* rocket = new Rocket;
    rocket->position = marker->position;
    rocket->angles = marker->angles;
    return rocket;
}

Rocket* CreateRocketForPlayer(PlayerRecord*, StartMarker* marker) {
    return CreateRocketFromMarker(marker);
}
