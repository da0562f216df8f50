// The flight model of the rocket cycle: handling grades to values, control bits to lean and
// pitch inputs, drive, lift, drag and the three steering controllers, engine heat, the flame
// flicker and the animated textures.
#include "match/rider.h"
#include "match/rocket.h"

#include "platform/core/floatMath.h"
#include "platform/core/gameAssert.h"
#include "port/rwl/rwl.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/matchServices.h"
#include "world/vecOps.h"

#include <string>

// Each cell is a grade from 1 to 5, not a physical value. LoadHandling picks the row by cycleType,
// without a range check, and turns each grade into an index into one of the tables below. A
// rebalanced grade therefore changes one cycle, while a changed table value reaches every cycle of
// that grade.
const CycleHandlingRow kCycleHandlingRows[kCycleTypeCount] = {
    {3, 3, 3, 2, 2, 3}, {2, 3, 4, 3, 3, 3}, {2, 2, 3, 2, 4, 3}, {5, 4, 4, 4, 2, 4},
    {5, 4, 5, 5, 4, 4}, {2, 4, 5, 3, 4, 3}, {2, 4, 3, 2, 4, 2}, {1, 1, 1, 1, 1, 1},
    {3, 3, 4, 4, 2, 5}, {2, 3, 1, 3, 2, 5},
};

const float kRocketMass[kHandlingGrades] = {250.0f, 275.0f, 300.0f, 400.0f, 500.0f};

// Only the first two columns change with the grade. LoadHandling multiplies the gains and limits
// by the cycle's mass, so those entries are per unit of mass here.
const PitchHandling kPitchHandling[kHandlingGrades] = {
    {8.0f, 0.1f, 4.5f, 10.6666f, 100.0f, 20.0f, 300.0f},
    {10.0f, 0.133333f, 4.5f, 10.6666f, 100.0f, 20.0f, 300.0f},
    {12.0f, 0.166667f, 4.5f, 10.6666f, 100.0f, 20.0f, 300.0f},
    {14.0f, 0.2f, 4.5f, 10.6666f, 100.0f, 20.0f, 300.0f},
    {16.0f, 0.233333f, 4.5f, 10.6666f, 100.0f, 20.0f, 300.0f},
};

// Columns one, two and six change with the grade; the other eight are the same for all five.
const LeanHandling kLeanHandling[kHandlingGrades] = {
    {0.7f, 0.833333f, 1.5f, 1.3333f, 266.66f, 6.0f, 0.6f, 10.0f, 200.0f, 16.66f, 100.0f},
    {0.85f, 0.916667f, 1.5f, 1.3333f, 266.66f, 8.0f, 0.6f, 10.0f, 200.0f, 16.66f, 100.0f},
    {1.0f, 1.0f, 1.5f, 1.3333f, 266.66f, 10.0f, 0.6f, 10.0f, 200.0f, 16.66f, 100.0f},
    {1.2f, 1.16667f, 1.5f, 1.3333f, 266.66f, 12.0f, 0.6f, 10.0f, 200.0f, 16.66f, 100.0f},
    {1.4f, 1.33333f, 1.5f, 1.3333f, 266.66f, 14.0f, 0.6f, 10.0f, 200.0f, 16.66f, 100.0f},
};

const TopSpeeds kTopSpeeds[kHandlingGrades] = {
    {28.0f, 22.0f, 15.0f}, {30.0f, 25.0f, 17.0f}, {32.0f, 28.0f, 19.0f},
    {34.0f, 31.0f, 21.0f}, {36.0f, 34.0f, 23.0f},
};

const DriveForces kDriveForces[kHandlingGrades] = {
    {22.66f, 6.0f}, {24.66f, 8.0f}, {26.66f, 10.0f}, {28.66f, 12.0f}, {30.66f, 14.0f},
};

// Per unit of mass: grade 3 on a cycle of mass 300 gives an idle force of 3.3 * 300 = 990.
const float kIdleDriveForce[kHandlingGrades] = {2.7f, 3.0f, 3.3f, 3.6f, 3.9f};

// Added to the flame length in SetFlameLength, in this order and then from the start again. The
// size must stay equal to the modulus used there.
const float kFlameJitter[16] = {0.12f, 0.4f, 0.22f, 0.02f, 0.3f,  0.45f, 0.2f,  0.5f,
                                0.07f, 0.3f, 0.2f,  0.44f, 0.11f, 0.5f,  0.37f, 0.48f};

// Shared by all flames, so several flames drawn in one frame take successive jitter values. 16
// divides the range of the type, so the cycle of values stays unbroken when the counter wraps.
uint32_t gFlameJitterCounter = 0;
int32_t gAnimatedTextureCalls = 0;

namespace {

constexpr float kHoverGravity = 39.24f; // four times 9.81
// Used for either side: added to the lean when the right part is missing, subtracted when the left
// one is.
constexpr float kLeftPartMissingBend = 0.15f;
// Squared ground length of a forward axis taken as vertical (about 0.06 degrees).
constexpr float kVerticalNose = 1e-6f;

// A grade of a table row as an index 0-4 (grades outside 1-5 are taken at the nearest end).
int32_t GradeIndex(int32_t grade) {
    // Grade 0 gives index 0, grade 3 gives 2 and grade 7 gives 4.
    if (grade < 1) return 0;
    if (grade > kHandlingGrades) return kHandlingGrades - 1;
    return grade - 1;
}

float Clamp(float value, float limit) {
    return FloatClamp(value, -limit, limit);
}

} // namespace

// Fills the cycle's own copy of the handling values. The scaling is done on copies of the table
// rows, so loading again starts from the plain table values and never multiplies by mass twice.
// The mass has to be set first because nearly everything after it depends on it.
void Rocket::LoadHandling() {
    const CycleHandlingRow& row = kCycleHandlingRows[cycleType];
    mass = kRocketMass[GradeIndex(row.mass)];
    inverseMass = 1.0f / mass;

    PitchHandling pitch = kPitchHandling[GradeIndex(row.pitch)];
    pitch.gain *= mass;
    pitch.torqueLimit *= mass;
    pitch.verticalDamping *= mass;
    pitch.verticalDampingLimit *= mass;
    handling.pitch = pitch;

    LeanHandling lean = kLeanHandling[GradeIndex(row.lean)];
    lean.yawGain *= mass;
    lean.yawTorqueLimit *= mass;
    lean.rollGain *= mass;
    lean.rollTorqueLimit *= mass;
    lean.sidewaysGrip *= mass;
    lean.sidewaysGripLimit *= mass;
    handling.lean = lean;

    // Difficulty raises the full-thrust speed far more than the others: at level 2 it is
    // multiplied by 1.4, cruise and idle by 1.05. The drive forces stay the same; ApplyDragForces
    // derives a lower drag from the higher speed instead.
    const float level = static_cast<float>(gDifficulty);
    const TopSpeeds& top = kTopSpeeds[GradeIndex(row.speed)];
    handling.topSpeeds.fullThrust = top.fullThrust * (1.0f + 0.2f * level);
    handling.topSpeeds.cruise = top.cruise * (1.0f + 0.025f * level);
    handling.topSpeeds.idle = top.idle * (1.0f + 0.025f * level);

    // Forces are mass x acceleration: the per-unit-mass table values are stored x mass.
    const DriveForces& drive = kDriveForces[GradeIndex(row.drive)];
    handling.drive.fullThrust = drive.fullThrust * mass;
    handling.drive.cruise = drive.cruise * mass;
    handling.idleDrive = kIdleDriveForce[GradeIndex(row.idle)] * mass;
}

// Gives the speeds after the difficulty scaling. A caller may pass null for a speed it doesn't
// need.
void Rocket::GetTopSpeeds(float* idle, float* cruise, float* full) const {
    if (idle) *idle = handling.topSpeeds.idle;
    if (cruise) *cruise = handling.topSpeeds.cruise;
    if (full) *full = handling.topSpeeds.fullThrust;
}

// Inputs build up by a fixed rate per call and drop to 0 at once when released. At a rate of 0.1,
// full lean takes about ten calls. Left wins over right and down over up when both bits are set,
// and a direct change of side ramps from the current value instead of starting at 0.
void Rocket::ApplyControls() {
    const float leanRate = handling.lean.inputRate;
    if (controlWord & kControlLeanLeft) {
        leanInput = FloatMax(leanInput - leanRate, -1.0f);
    } else if (controlWord & kControlLeanRight) {
        leanInput = FloatMin(leanInput + leanRate, 1.0f);
    } else {
        leanInput = 0.0f;
    }

    const float pitchRate = handling.pitch.inputRate;
    if (controlWord & kControlPitchDown) {
        pitchInput = FloatMax(pitchInput - pitchRate, -1.0f);
    } else if (controlWord & kControlPitchUp) {
        pitchInput = FloatMin(pitchInput + pitchRate, 1.0f);
    } else {
        pitchInput = 0.0f;
    }

    // Needs a fresh press, so holding the control gives a single push. A press during the 30 ticks
    // after a boost is dropped, not saved up.
    if (coat == kCoatRedBooster && gTickCount >= nextBoostTick &&
        (newlyPressedBits & kControlAccel)) {
        Vec3 forward = rotation.Row(1);
        ApplyImpulse(Scale(forward, handling.drive.fullThrust * 0.25f), MakeVec3(0, 0, 0));
        PlaySoundEntry(106, this);
        nextBoostTick = gTickCount + 30;
    }
}

// Adds this step's forces to forceSum and torqueSum. Steering comes first and so reads the angular
// velocity from before the damping in ApplyDragForces. Without a running engine there is no
// steering, thrust or lift.
void Rocket::ApplyDriveForces() {
    if (engineState != kEngineOff) {
        ApplySteeringTorques();
        float thrust = engineState == kEngineIdle     ? handling.idleDrive
                       : engineState == kEngineCruise ? handling.drive.cruise
                                                      : handling.drive.fullThrust;
        forceSum = Add(forceSum, Scale(rotation.Row(1), thrust));
        // Below the ceiling this lift cancels the gravity term further down exactly, so the cycle
        // floats. Above it the lift is gone and full gravity brings the cycle back. A resting
        // cycle skips gravity, so here the lift acts on it unopposed.
        if (rotation.m[8] > 0.0f && position.z < hoverCeiling) {
            forceSum.z += mass * kHoverGravity;
        }
    }
    if (!resting) {
        ApplyDragForces();
        forceSum.z += mass * -kHoverGravity;
    }
}

// Three clamped controllers work against a roll-free frame: S is the flat right and T the up
// direction the cycle would have without roll. With the nose along +y, S is +x and T is +z. Yaw
// steers a turning rate, while pitch and roll steer angles in degrees.
void Rocket::ApplySteeringTorques() {
    const Vec3 F = rotation.Row(1);
    const Vec3 U = rotation.Row(2);
    const Vec3 R = rotation.Row(0);

    // The flat frame. A nose pointing (within rounding) straight up or down has no ground
    // heading: the flat right is then the right axis' ground part, so no roll is faked.
    Vec3 H = MakeVec3(F.x, F.y, 0.0f);
    Vec3 S;
    if (H.x * H.x + H.y * H.y > kVerticalNose) {
        Vec3Normalize(H);
        S = MakeVec3(H.y, -H.x, 0.0f);
    } else {
        S = MakeVec3(R.x, R.y, 0.0f);
        if (Vec3Normalize(S) == 0.0f) return;
    }
    const Vec3 T = Cross(S, F);

    const float groundLength = FloatSqrt(F.x * F.x + F.y * F.y);
    // Theta is the nose's angle above the ground plane, from -90 to 90. Phi is the angle from T to
    // the real up axis; the arc cosine carries no sign, so the side comes from S, positive for a
    // roll to the right.
    const float theta = Atan2Degrees(F.z, groundLength);
    float phi = AcosDegreesClamped(Dot(T, U));
    if (Dot(S, U) < 0.0f) phi = -phi;

    const Vec3& w = angularVelocity;
    // Cross(w, F) is the velocity of the nose tip, and its parts along S and T are the yaw and
    // pitch rates. The roll rate follows the tip of the up axis in the same way. Positive means
    // right, up and right.
    const float yawRate = Dot(Cross(w, F), S);
    const float pitchRate = Dot(Cross(w, F), T);
    const float rollRate = Dot(Cross(w, U), R);

    // Missing side parts bend the inputs (on copies: the rider's inputs stay as built).
    float lean = leanInput;
    float pitch = pitchInput;
    const bool leftPresent = leftPartState != 0;
    const bool rightPresent = rightPartState != 0;
    // With only the right part missing, a neutral lean becomes 0.15 and full left only reaches
    // -0.85, so the cycle pulls to the damaged side. With both gone there is no pull, but both
    // inputs stop at 0.68.
    if (leftPresent && !rightPresent) {
        lean = FloatMin(lean + kLeftPartMissingBend, 1.0f);
        pitch = FloatClamp(pitch, -0.775f, 0.775f);
    } else if (!leftPresent && rightPresent) {
        lean = FloatMax(lean - kLeftPartMissingBend, -1.0f);
        pitch = FloatClamp(pitch, -0.775f, 0.775f);
    } else if (!leftPresent && !rightPresent) {
        lean = FloatClamp(lean, -0.68f, 0.68f);
        pitch = FloatClamp(pitch, -0.68f, 0.68f);
    }

    const LeanHandling& L = handling.lean;
    float command = lean * L.yawCommand;
    // Braking without accelerating turns 7 percent harder, for riders that aren't
    // computer-controlled. With both controls held the masked test fails and the normal command
    // stays.
    if (rider && rider->playerKind != kPlayerKindComputer &&
        (controlWord & (kControlAccel | kControlBrake)) == kControlBrake) {
        command = lean * L.yawCommand * 1.07f;
    }
    // The command is compared with the turning rate, not with a heading, so a released lean brakes
    // the turn and keeps the new direction.
    float yaw = Clamp((command - L.yawDamping * yawRate) * L.yawGain, L.yawTorqueLimit);
    torqueSum = Add(torqueSum, Cross(F, Scale(S, yaw)));

    const PitchHandling& P = handling.pitch;
    float target = pitch * P.anglePerInput;
    // Above the ceiling a climb command becomes a command to level out; nose-down commands still
    // work.
    if (target > 0.0f && position.z > hoverCeiling) target = 0.0f;
    // The pull grows with the distance from the target angle, and the rate term slows the swing
    // before it overshoots.
    float pitchValue = Clamp((target - P.damping * pitchRate - theta) * P.gain, P.torqueLimit);
    torqueSum = Add(torqueSum, Cross(F, Scale(T, pitchValue)));

    float rollTarget = lean * L.rollAnglePerInput;
    float rollLimit = L.rollTorqueLimit;
    // Below a speed of 1 the cycle aims for three times the roll, but with a flat torque limit of
    // 300 that isn't scaled by mass.
    if (Vec3LengthSquared(velocity) < 1.0f) {
        rollTarget *= 3.0f;
        rollLimit = 300.0f;
    }
    float roll = Clamp((rollTarget - L.rollDamping * rollRate - phi) * L.rollGain, rollLimit);
    torqueSum = Add(torqueSum, Cross(U, Scale(R, roll)));
}

void Rocket::ApplyDragForces() {
    Vec3 drag = MakeVec3(0.0f, 0.0f, 0.0f);
    // Spin fades much faster with the engine off: after 100 calls about 43 percent of the angular
    // momentum is left, against about 92 percent with it running.
    if (engineState == kEngineOff) {
        drag = Scale(velocity, -mass * 0.75f);
        angularMomentum = Scale(angularMomentum, 0.9916667f);
    } else {
        float force = engineState == kEngineIdle     ? handling.idleDrive
                      : engineState == kEngineCruise ? handling.drive.cruise
                                                     : handling.drive.fullThrust;
        float top = engineState == kEngineIdle     ? handling.topSpeeds.idle
                    : engineState == kEngineCruise ? handling.topSpeeds.cruise
                                                   : handling.topSpeeds.fullThrust;
        // Chosen so that drag equals thrust exactly at the top speed. With force 900 and top speed
        // 30 the coefficient is 1: at speed 15 drag is 225 and the cycle still gains speed, at 30
        // it is 900 and the gain ends.
        dragCoefficient = force / (top * top);
        angularMomentum = Scale(angularMomentum, 0.99916667f);
    }
    // The momentum was just damped, so the angular velocity is derived again to match it.
    Vec3MultiplyMat3(angularVelocity, angularMomentum, inverseWorldInertia);

    // With the engine off the forward drag keeps the coefficient of the last running state
    // (0 before the engine first ran); grip and vertical damping act in every state.
    const Vec3 F = rotation.Row(1);
    const Vec3 R = rotation.Row(0);
    const Vec3 U = rotation.Row(2);
    const float k = dragCoefficient;
    const float s = Dot(F, velocity);
    // Moving backwards is braked twice as hard. With k = 0.1, speed 10 gives a force of 10 against
    // the nose direction, and speed -10 gives 20 along it.
    const float value = s >= 0.0f ? k * s * s : -(2.0f * k * s * s);
    Vec3 forward = Scale(F, -value);

    float g = Clamp(Dot(R, velocity) * handling.lean.sidewaysGrip, handling.lean.sidewaysGripLimit);
    Vec3 grip = Scale(R, -g);
    // A banked right axis has a vertical part; dropping it keeps sideways grip from lifting the
    // cycle or pressing it down.
    grip.z = 0.0f;

    float v = Clamp(Dot(U, velocity) * handling.pitch.verticalDamping,
                    handling.pitch.verticalDampingLimit);
    Vec3 vertical = Scale(U, -v);

    forceSum = Add(forceSum, drag);
    forceSum = Add(forceSum, forward);
    forceSum = Add(forceSum, grip);
    forceSum = Add(forceSum, vertical);
}

void Rocket::UpdateEngineHeat() {
    constexpr float kCooling = 0.00066666666f;
    constexpr float kHeating = 0.0016666667f;
    if (engineState == kEngineOff) {
        engineHeat = FloatMax(engineHeat - kCooling, 0.0f);
        return;
    }
    // Idling heats the engine of a rider that isn't computer-controlled. The cooling step is added
    // in advance because the line below takes it off again: with no damage the net gain is 0.00056
    // per call, about 1800 calls from cold to 0.999. The cap of 1 plus one cooling step settles at
    // 1 for the same reason.
    if (engineState == kEngineIdle && rider && rider->playerKind != kPlayerKindComputer) {
        engineHeat = FloatMin(engineHeat + 0.00055555557f + kCooling, 1.00066666f);
    }
    // Heat follows the damage level, rising at most 0.00167 and falling at most 0.00067 per call.
    float d = FloatClamp(damageLevel - engineHeat, -kCooling, kHeating);
    engineHeat += d;
    if (engineHeat >= 0.999f || damageLevel >= 0.999f) AddDamageAllZones(1.0f);
}

void SetFlameLength(port::rwl::RwlClump* clump, float length, int32_t flameSize) {
    GAME_ASSERT_AT(clump != nullptr, "RwDebug.h", 143);
    if (!clump) return;
    const float factor = flameSize == 0 ? 4.0f : flameSize == 1 ? 3.5f : 3.0f;
    port::rwl::RwlV3d vertex{};
    port::rwl::RwlGetClumpVertex(clump, kFlameTipVertex, &vertex);
    // With length 1, flame size 1 and jitter 0.12 the tip lands at -(0.12 + 1 + 0.5) * 3.5 =
    // -5.67. Lengths outside 0 to 2 get a fixed tip and use up no jitter value.
    if (length >= 0.0f && length <= 2.0f) {
        float jitter = kFlameJitter[gFlameJitterCounter % 16u];
        vertex.y = -FloatAbs((jitter + length + 0.5f) * factor);
        ++gFlameJitterCounter;
    } else {
        vertex.y = -3.0f;
    }
    port::rwl::RwlSetClumpVertex(clump, kFlameTipVertex, &vertex);
}

namespace {

// One frame on the named texture when it is loaded (held under its name, or under the file
// name a model's material loaded it by); the reference the search hands out goes back at once.
void AdvanceNamedTexture(const char* name) {
    port::rwl::RwlTexture* texture = port::rwl::RwlFindNamedTexture(name);
    if (!texture) texture = port::rwl::RwlFindNamedTexture((std::string(name) + ".bmp").c_str());
    if (!texture) return;
    port::rwl::RwlAdvanceTextureFrame(texture);
    port::rwl::RwlDestroyTexture(texture);
}

} // namespace

void StepAnimatedTextures() {
    static const char* const kFast[] = {"flame",   "flameb",  "flamer",
                                        "sprayer", "shRn-st", "shDr-st"};
    static const char* const kPillarMarkers[] = {"pylmkra0", "pylmkrb0", "pylmkrc0"};
    for (const char* name : kFast) AdvanceNamedTexture(name);
    // The pillar markers move on every sixth call, a sixth of the speed of the textures above.
    if (++gAnimatedTextureCalls >= 6) {
        gAnimatedTextureCalls = 0;
        for (const char* name : kPillarMarkers) AdvanceNamedTexture(name);
    }
}
