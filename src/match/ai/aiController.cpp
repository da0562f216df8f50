// The ai folder holds the computer riders: their controller, personalities and strategies.
#include "match/ai/aiController.h"

#include "match/playState.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/network/netLockstep.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"
#include "platform/worldServices.h"

#include <new>

const uint32_t kAiPersonalities[kAiPersonalityCount] = {
    0x2002114, 0x2009118, 0x4C88,    0x80898,   0x100838,  0x100018,  0x2108494,
    0x10018,   0x1001A,   0x2050018, 0x30014,   0x2070014, 0x2038098, 0x30858,
    0x600000,  0x1400000, 0xC00000,  0x2000839, 0x200B118,
};

GameObject* AiCommand::Object() const {
    return ResolveObjectHandle(object);
}

// The world core makes computer riders' controllers through this service.
Controller* CreateAiController(int32_t personality) {
    return AiController::Create(personality);
}

AiController* AiController::Create(int32_t personality) {
    return new (std::nothrow) AiController(personality);
}

AiController::AiController(int32_t id) : personality(id) {
    SetPersonality(id);
    head = new AiCommand;
    middle = new AiCommand;
    last = new AiCommand;
    head->next = middle;
    middle->previous = head;
    middle->next = last;
    last->previous = middle;
}

AiController::~AiController() {
    delete head;
    delete middle;
    delete last;
}

void AiController::SetControlWord(uint32_t) {
    if (!enabled || (gTickCount & 3) != 0) return;
    controlWord = Think();
    if (rider) rider->SetControlWord(controlWord);
}

void AiController::SetPersonality(int32_t id) {
    behaviour = id >= 0 && id < kAiPersonalityCount ? kAiPersonalities[id] : kAiDefaultBehaviour;
}

Rider* AiController::GetTargetRider() {
    if (!gNetworkPlay) return gLocalRider;
    GameObject* object = ResolveObjectHandle(targetRider);
    return object ? RiderOfObject(object) : nullptr;
}

GameObject* AiController::RollingTossedBall() const {
    return gTickCount < tossedUntilTick ? ResolveObjectHandle(tossedBall) : nullptr;
}

Rocket* AiController::OwnRocket() const {
    return rider ? rider->rocket : nullptr;
}

uint32_t AiController::ChooseStrategy() {
    if (!rider) return 0;
    if (gNetworkPlay && !GetTargetRider()) {
        Rider* picked = NetPickRandomRider(rider->memberNumber);
        if (picked) {
            targetRider = picked->handle;
        } else if (!targetWarningShown) {
            // Once per controller: the next thinks try again without a box each time.
            targetWarningShown = 1;
            ReportError(0, "Internal error",
                        "Multiplayer:: Warning! AI doesn't know which rider to go after.");
        }
    }
    AiCommand* step = head;
    while (step->next) step = step->next;
    Rocket* rocket = OwnRocket();
    if (!rocket) return PlanOnFoot(step);
    if (CountHoldingCables(rocket) > 0) {
        PlanHeldCables(step, rocket);
        return Execute(step);
    }
    if (gGameMode == kModeRace) return PlanRace(step);
    if (gGameMode == kModeBall) return PlanBall(step);
    return PlanWar(step);
}

int AiController::RocksInPlace(const Vec2& v) {
    // Called at every think of a mounted cycle before its rest is judged: while it is not at
    // rest the point where it is now is kept, so the point kept is where its rest began.
    if (slowSinceTick < 0) {
        rockPoint = ownGround;
        return 0;
    }
    if (gGameMode != kModeWar) return 0;
    return Vec2LengthSquared(v) < kAiRockingSpeed * kAiRockingSpeed &&
                   Vec2DistanceSquared(ownGround, rockPoint) < kAiRockingReach * kAiRockingReach
               ? 1
               : 0;
}
