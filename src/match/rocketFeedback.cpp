// The force-feedback effects of the local player's cycle: ride springs, cable pull, engine
// vibration, jolts and crash buffeting. Presentation only: nothing here changes the simulation.
#include "match/cable.h"
#include "match/rocket.h"

#include "platform/core/floatMath.h"
#include "platform/input/forceFeedback.h"
#include "world/cableEnd.h"
#include "world/collision.h"
#include "world/frameLoop.h"
#include "world/vecOps.h"

// Translates cable tension, lost parts, engine heat and collisions into stick forces through
// gForceFeedback; each effect function returns at once when that is null. Springs, vector force
// and vibration are lasting effects, set anew on every update, while jolts are single events.
// Nothing here asks whose cycle it is, so callers must do so first, as UpdateEngineEffects does
// with HasLocalFeedback.
const float kSpringStiffnessByGrade[kHandlingGrades] = {0.09f, 0.07f, 0.05f, 0.04f, 0.03f};
const float kJoltStrengthByGrade[kHandlingGrades] = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
// Shared by all rockets, so the pause between impact jolts holds across them.
int32_t gLastImpactJoltTick = 0;

namespace {

// Grades count from 1 and are clamped: 0 reads the first entry, 7 the fifth.
float ByGrade(const float* table, int32_t grade) {
    if (grade < 1) grade = 1;
    if (grade > kHandlingGrades) grade = kHandlingGrades;
    return table[grade - 1];
}

} // namespace

// Clears leftovers of an earlier ride, then sets weak, even springs that UpdateEngineSprings later
// replaces with graded ones.
void Rocket::StartRideForces() {
    if (!gForceFeedback) return;
    gForceFeedback->ClearVectorForce();
    gForceFeedback->ClearVibrations();
    gForceFeedback->ClearSprings();
    gForceFeedback->SetXSpring(0.0f, 0.03f, 0.03f);
    gForceFeedback->SetYSpring(0.0f, 0.03f, 0.03f);
}

void Rocket::StopForces() {
    if (!gForceFeedback) return;
    gForceFeedback->ClearVectorForce();
    gForceFeedback->ClearVibrations();
    gForceFeedback->ClearSprings();
}

// Adds up the sideways pull of the taut cables. With none the sum is 0 and is still sent, which
// ends the force of a cable that let go.
void Rocket::UpdateCablePullForce() {
    if (!gForceFeedback) return;
    const Vec3 right = rotation.Row(0);
    float sum = 0.0f;
    for (CableEnd* end = attachments.head; end; end = end->next) {
        Cable* cable = end->cable;
        if (!cable || !cable->attached || !cable->taut) continue;
        // A cable with this rocket at both ends pulls nowhere.
        if (cable->endA.object == this && cable->endB.object == this) continue;
        // Only the part along the cycle's right axis counts. The sign is turned for the cycle at
        // end B, as the stored tension is taken as acting on end A.
        float t = Dot(cable->tensionForce, right);
        float s = 0.005f;
        if (end == &cable->endA) {
            GameObject* far = cable->endB.object;
            // From end A, a far object that is no rigid body pulls four times as hard: a sideways
            // tension of 40 gives 0.8 instead of 0.2.
            if (far && !far->AsRigidBody()) s = 0.02f;
        } else {
            t = -t;
        }
        const float limit = s == 0.02f ? 1.0f : 0.8f;
        // The limit applies per cable, before summing. Pulls of 500 and -100 at scale 0.005 give
        // 0.8 - 0.5 = 0.3.
        sum += FloatClamp(s * t, -limit, limit);
    }
    gForceFeedback->SetVectorForce(sum);
}

// Lean grade sets the x spring and pitch grade the y spring. A part state of 0 counts as lost.
void Rocket::UpdateEngineSprings() {
    if (!gForceFeedback) return;
    const CycleHandlingRow& row = kCycleHandlingRows[cycleType];
    const float kx = ByGrade(kSpringStiffnessByGrade, row.lean);
    const float ky = ByGrade(kSpringStiffnessByGrade, row.pitch);
    const bool left = leftPartState != 0;
    const bool right = rightPartState != 0;
    if (left && right) {
        gForceFeedback->SetXSpring(0.0f, kx, kx);
        gForceFeedback->SetYSpring(0.0f, ky, ky);
    } else if (!left && right) {
        // One lost part makes the x spring lopsided: lean grade 3 turns 0.05 on both sides into
        // 0.025 and 0.1. The opposite loss below mirrors this.
        gForceFeedback->SetXSpring(-0.5f, 0.5f * kx, 2.0f * kx);
        gForceFeedback->SetYSpring(0.0f, ky, ky);
    } else if (left && !right) {
        gForceFeedback->SetXSpring(0.5f, 2.0f * kx, 0.5f * kx);
        gForceFeedback->SetYSpring(0.0f, ky, ky);
    } else {
        // With both parts gone the springs are even again but 15 percent stiffer.
        gForceFeedback->SetXSpring(0.0f, 1.15f * kx, 1.15f * kx);
        gForceFeedback->SetYSpring(0.0f, 1.15f * ky, 1.15f * ky);
    }
}

// Heat below 0.5 gives zeros, which are still sent so that an earlier vibration ends. At 0.6, f is
// 0.4, so m is 0.04 and q is 4. The bands meet at 0.75 (0.1 and 10), but at 0.9 the values step up
// from 0.25 and 15 to 0.33 and 20.
void Rocket::UpdateEngineVibration() {
    if (!gForceFeedback) return;
    const float h = engineHeat;
    float m = 0.0f;
    float q = 0.0f;
    if (h >= 0.9f) {
        float f = (h - 0.9f) * 10.0f;
        m = f * 0.17f + 0.33f;
        q = f * 5.0f + 20.0f;
    } else if (h >= 0.75f) {
        float f = (h - 0.75f) * 6.6666665f;
        m = f * 0.15f + 0.1f;
        q = f * 5.0f + 10.0f;
    } else if (h >= 0.5f) {
        float f = (h - 0.5f) * 4.0f;
        m = f * 0.1f;
        q = f * 10.0f;
    }
    if (coat == kCoatStealth) {
        m *= 0.5f;
        q *= 0.5f;
    }
    gForceFeedback->SetYVibration(m, m, q);
}

void PlayCableLaunchJolt(int32_t side, int32_t hookKind) {
    if (!gForceFeedback) return;
    // A vector of length 1, mirrored in x for the other side.
    const Vec2 direction = {side == 0 ? 0.83461f : -0.83461f, -0.55084f};
    if (hookKind == 1) {
        gForceFeedback->Jolt(direction, 1.0f, 0.33f);
    } else {
        gForceFeedback->Jolt(direction, 0.66f, 0.1f);
    }
}

void Rocket::PlayImpactJolt(ContactRecord* contact, int struck) {
    if (!gForceFeedback || !contact) return;
    // The contact holds one impulse per body; struck selects the second body's. Only its direction
    // is used, since the strength is fixed at 1.
    const Vec3& impulse = struck ? contact->secondLinear : contact->firstLinear;
    Vec2 direction = {Dot(impulse, rotation.Row(1)), Dot(impulse, rotation.Row(2))};
    Vec2Normalize(direction);
    // If the tick count has gone back, the stored tick would lie ahead and hold back jolts until
    // the count caught up.
    if (gLastImpactJoltTick > gTickCount) gLastImpactJoltTick = gTickCount;
    // After a jolt at tick 100 the next can come at 115.
    if (gTickCount - gLastImpactJoltTick >= 15) {
        gLastImpactJoltTick = gTickCount;
        gForceFeedback->Jolt(direction, 1.0f, 0.25f);
    }
}

void Rocket::PlayScrapeJolt(const Vec3* points, const float* kicks) {
    if (!gForceFeedback) return;
    Vec3 sum = MakeVec3(0.0f, 0.0f, 0.0f);
    int kicked = 0;
    for (int i = 0; i < 2; ++i) {
        if (kicks[i] == 0.0f) continue;
        ++kicked;
        // The turning effect of a vertical kick at its distance from the cycle's centre; two kicks
        // are averaged below.
        sum = Add(sum, Cross(Sub(points[i], position), MakeVec3(0.0f, 0.0f, kicks[i])));
    }
    if (kicked == 2) sum = Scale(sum, 0.5f);
    Vec2 vector = {-2.0f * Dot(sum, rotation.Row(1)), -Dot(sum, rotation.Row(0))};
    const float length = Vec2Normalize(vector);
    // Divides by 66, so a length of 33 gives 0.5. Below 16.5 the strength is under 0.25 and no
    // jolt is played.
    const float strength = length * 0.01515151560306549f;
    if (strength >= 0.25f) gForceFeedback->Jolt(vector, strength, 0.1f);
}

void Rocket::PlayThrustJolt() {
    if (!gForceFeedback) return;
    // Drive grade 3 gives 0.4, which red booster raises to 1.0 and blue to 0.6.
    float strength = ByGrade(kJoltStrengthByGrade, kCycleHandlingRows[cycleType].drive);
    if (coat == kCoatRedBooster) {
        strength *= 2.5f;
    } else if (coat == kCoatBlueBooster) {
        strength *= 1.5f;
    }
    gForceFeedback->Jolt(Vec2{0.0f, -1.0f}, strength, 0.5f);
}

void Rocket::PlayIdleJolt() {
    if (!gForceFeedback) return;
    float strength = ByGrade(kJoltStrengthByGrade, kCycleHandlingRows[cycleType].idle);
    // Points the opposite way to the thrust jolt, with the strength taken from the idle grade.
    gForceFeedback->Jolt(Vec2{0.0f, 1.0f}, strength, 0.5f);
}

void StartCrashBuffeting() {
    if (gForceFeedback) gForceFeedback->StartBuffeting(0.75f, 1.25f);
}
