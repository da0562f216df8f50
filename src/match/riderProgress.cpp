// The rider's part in a race (start gate, gates passed, laps, ranking), its headings, the
// opponent the HUD names and a team's celebration after a goal.
#include "match/rider.h"

#include "match/cable.h"
#include "match/combatScore.h"
#include "match/playState.h"
#include "match/raceFinish.h"
#include "match/rocket.h"
#include "match/team.h"
#include "platform/core/floatMath.h"
#include "world/cableEnd.h"
#include "world/gate.h"
#include "world/level.h"
#include "world/marker.h"
#include "world/vecOps.h"

#include <algorithm>
#include <cstdio>
#include <vector>

// Carries a rider through a race: it takes the start gate, moves on from gate to gate, counts
// laps, declares the finish and orders the field by progress. The gate order index is set once at
// the start, and later gates are worked out from it plus the gates passed in the lap, so
// StartAtMarker has to come before PassGate. RankRacers reads the same counters to fill the
// places. The headings, the opponent search and the team celebration stand apart from this.
Rider* gRacePlaces[kRacePlaceCount + 1] = {};
int32_t gFinisherCount = 0;

namespace {

// Clamped to 0..kMaxGateOrder so that loops over gGateOrder stay inside the table.
int32_t GatesPerLap() {
    int32_t g = gGatesPerLap;
    if (g < 0) return 0;
    return g > kMaxGateOrder ? kMaxGateOrder : g;
}

// The gate at a gate-order index, wrapped once by G; null outside the order.
Gate* GateAtOrderIndex(int32_t index) {
    int32_t g = GatesPerLap();
    // One wrap reaches one lap beyond either end: with G = 5, index 6 becomes 1 and -2 becomes 3,
    // while 11 becomes 6 and gives null.
    if (index >= g) index -= g;
    if (index < 0) index += g;
    if (index < 0 || index >= g) return nullptr;
    return Gate::FindByNumber(gGateOrder[index]);
}

int32_t OrderIndexOf(int32_t gateNumber) {
    int32_t g = GatesPerLap();
    for (int32_t i = 0; i < g; ++i) {
        if (gGateOrder[i] == gateNumber) return i;
    }
    // G, one past the last index, means the number is not in the order.
    return g;
}

} // namespace

void Rider::StartAtMarker(StartMarker* marker) {
    if (!marker) return;
    if (marker->cycleType < 0) {
        position = marker->position;
        SetUprightHeading(marker->angles.z);
        GoOnFoot(kFootReset);
    }
    if (gGameMode != kModeRace) return;
    currentGate = Gate::FindByNumber(marker->startGate);
    if (this == gLocalRider && currentGate) currentGate->SetHighlight(1);
    direction = marker->direction;
    gateOrderIndex = OrderIndexOf(marker->startGate);
    gatesPassed = 0;
    lapsDone = 0;
    farGateLogged = 0;
    nextGate = GateAtOrderIndex(direction >= 1 ? gateOrderIndex + 1 : gateOrderIndex - 1);
}

void Rider::PassGate(Gate* gate) {
    // Only the expected gate counts. A finished rider has no current gate, so its later passes end
    // here too.
    if (gGameMode != kModeRace || !gate || gate != currentGate) return;
    int isLocal = this == gLocalRider;
    if (isLocal) currentGate->SetHighlight(0);
    int32_t g = GatesPerLap();
    ++gatesPassed;
    if (gatesPassed >= g) {
        gatesPassed = 0;
        CountLap(this);
        ++lapsDone;
        if (lapsDone >= gLaps) {
            // Both gates are cleared before FinishRace, and the finisher count rises only after
            // that call.
            currentGate = nullptr;
            nextGate = nullptr;
            FinishRace(this);
            ++gFinisherCount;
            if (IsNetworkGame() && !isLocal) {
                char text[64];
                std::snprintf(text, sizeof(text), "%s finished!", name);
                ShowMessage(text, kScoreMessageMs);
            }
            return;
        }
    } else {
        CountGate(this, gate);
    }
    currentGate = nextGate;
    // The step is taken from the start index, not from the last gate. With G = 4, start index 1
    // and direction 1, the third pass leaves gate index 0 current and makes 1 + 4 = 5, wrapped to
    // 1, the next.
    int32_t ahead = gatesPassed + 1;
    // The gate now current is the last of the race, so nothing follows it.
    if (gatesPassed == g - 1 && lapsDone == gLaps - 1) {
        nextGate = nullptr;
    } else {
        nextGate =
            GateAtOrderIndex(direction >= 1 ? gateOrderIndex + ahead : gateOrderIndex - ahead);
    }
    if (isLocal && currentGate) currentGate->SetHighlight(1);
}

void RankRacers() {
    std::vector<Rider*> racers;
    int32_t g = GatesPerLap();
    for (ListNode* node = gRiders.head; node; node = node->next) {
        Rider* rider = static_cast<Rider*>(node);
        if (rider->riderType == kRiderTypeHeavy) continue;
        float progress = static_cast<float>(rider->lapsDone * g + rider->gatesPassed);
        if (rider->currentGate) {
            Vec3 centre;
            rider->currentGate->GetCentre(&centre);
            Vec3 d = Sub(centre, rider->position);
            // Squared distance scaled so that 1000 units cost one whole gate and 100 units only
            // 0.01; nearer than 1000, distance only separates riders with equal gate counts.
            float far = Dot(d, d) * 0.000001f;
            if (far >= 1.0f && !rider->farGateLogged) {
                // A racer lost far from its gate: told once per racer and level, no box.
                rider->farGateLogged = 1;
                std::printf("Distance to gate is sooooo far %f\n", static_cast<double>(far));
            }
            progress -= far;
        }
        rider->raceProgress = progress;
        racers.push_back(rider);
    }
    // Stable, so riders with equal progress keep their order in the rider list. Places count from
    // 0.
    std::stable_sort(racers.begin(), racers.end(), [](const Rider* a, const Rider* b) {
        return a->raceProgress > b->raceProgress;
    });
    for (Rider*& entry : gRacePlaces) entry = nullptr;
    for (size_t i = 0; i < racers.size(); ++i) {
        racers[i]->place = static_cast<int32_t>(i);
        if (i < static_cast<size_t>(kRacePlaceCount)) gRacePlaces[i] = racers[i];
    }
}

float Rider::GetBodyHeading() {
    Vec3 forward;
    GetForwardAxis(&forward);
    Vec3 up;
    GetUpAxis(&up);
    float angle;
    // A body lying flat has a forward axis pointing up or down, which gives no heading, so the up
    // axis is used instead, with its sign chosen by whether the rider lies on back or face.
    if (up.z > -0.5f && up.z < 0.5f) {
        angle = forward.z >= 0.0f ? FloatAtan2(up.x, -up.y) : FloatAtan2(-up.x, up.y);
    } else {
        angle = FloatAtan2(-forward.x, forward.y);
    }
    return angle * kRadiansToDegrees;
}

float Rider::GetHeading() {
    float heading = GetBodyHeading();
    // A standing turn is held in pendingYaw before it reaches the orientation, so it is added
    // here: 170 plus 30 gives 200, wrapped to -160.
    if ((state == kRiderOnFoot || state == kRiderJumping) && pendingYaw != 0.0f) {
        heading += pendingYaw;
        if (heading > 180.0f) {
            heading -= 360.0f;
        } else if (heading < -180.0f) {
            heading += 360.0f;
        }
    }
    return heading;
}

Rider* Rider::FindNearestOpponent() {
    // A rider held on the rocket's cable comes first, whatever its distance or coat.
    if (rocket) {
        for (CableEnd* end = rocket->attachments.head; end; end = end->next) {
            Cable* cable = end->cable;
            if (!cable) continue;
            GameObject* held = cable->endB.object;
            if (held && held != this && held->tag == FourCharTag("ride")) {
                return static_cast<Rider*>(held);
            }
        }
    }
    Rider* nearest = nullptr;
    // Squared, so only riders closer than 20 units qualify; with none, the result is null.
    float best = 400.0f;
    for (ListNode* node = gRiders.head; node; node = node->next) {
        Rider* other = static_cast<Rider*>(node);
        if (other == this) continue;
        if (other->rocket &&
            (other->rocket->cycleType == 8 || other->rocket->coat == kCoatStealth)) {
            continue;
        }
        Vec3 d = Sub(other->position, position);
        float squared = Dot(d, d);
        if (squared < best) {
            best = squared;
            nearest = other;
        }
    }
    return nearest;
}

void CelebrateTeamScore(int32_t teamId) {
    for (ListNode* node = gRiders.head; node; node = node->next) {
        Rider* rider = static_cast<Rider*>(node);
        if (rider->teamId == teamId && rider->team) rider->RequestVictoryAnimation();
    }
}
