// The match side of what the arena objects (gates, pillars, bombs) and the game commands ask
// of cables, turrets and the match session (world/matchServices.h): the cable services over
// the cable's own members, and the pause banner and end-of-match panels over the referee's.
#include "match/cable.h"
#include "match/frontServices.h"
#include "match/referee.h"
#include "platform/core/notBuilt.h"
#include "world/matchServices.h"

void ReleaseCable(Cable* cable) {
    if (cable) cable->Release();
}

void RemoveCable(Cable* cable) {
    if (cable) cable->Remove();
}

Rider* GetCableOwnerRider(Cable* cable) {
    if (!cable || !cable->launcher || cable->launcher->tag != MakeObjectTag("rock")) {
        return nullptr;
    }
    return RiderOfObject(cable->launcher);
}

int IsCableHeldByOwner(Cable* cable) {
    return cable ? cable->ownerIsEnd : 0;
}

int32_t GetCableKind(Cable* cable) {
    return cable ? cable->kind : 0;
}

GameObject* GetCableOwner(Cable* cable) {
    return cable ? cable->launcher : nullptr;
}

void SetCableOwnerObject(Cable* cable, GameObject* owner) {
    if (!cable) return;
    cable->launcher = owner;
    cable->owner = owner;
}

void StartCableWinding(Cable* cable) {
    if (!cable) return;
    cable->winding = 1;
    cable->windingRate = 4.0f;
    cable->windingRatePerTick = 4.0f / 60.0f;
}

Cable* CreateCable(int32_t kind, GameObject* launcher, const CableEnd& endA, const CableEnd& endB) {
    return Cable::Create(kind, launcher, endA, endB);
}

HarpoonTurret* CreateMountedTurret(const HarpoonRecord&, GameObject*, float, float*) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "HarpoonTurret");
    return nullptr;
}

void ShowPausedBanner() {
    delete gMessageBox;
    gMessageBox = new PausedBanner;
}

void RemovePausedBanner() {
    delete gMessageBox;
    gMessageBox = nullptr;
}

int CloseEndOfMatchPanel() {
    if (gBanner) {
        gBanner->SetTimer(1);
        return 1;
    }
    if (gResultsBox) {
        gResultsBox->SetTimer(1);
        return 1;
    }
    if (gHighScoreBox) {
        // A box whose timer has not started (its name entry still open) stays.
        if (gHighScoreBox->timeLeftMs >= 0) gHighScoreBox->SetTimer(1);
        return 1;
    }
    return 0;
}
