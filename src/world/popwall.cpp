/*
 * Runs walls that rise from the floor and sink back in steps, on timers or when something comes
 * near. Init lays out the geometry, lists the collision volumes and takes the starting state from
 * the preset. Update then walks the state machine, with Move turning a continuous fraction into a
 * step from 0 to 3. A new step resizes the volumes, carries attached cable ends along and swaps
 * the model through ShowStep. ShowStep also writes the replay record that PlayFrame reads back, so
 * the two must keep the same field order.
 */
#include "world/popwall.h"

#include "platform/core/deterministicRandom.h"
#include "platform/core/floatMath.h"
#include "platform/core/gameAssert.h"
#include "platform/core/stream.h"
#include "platform/core/twnew.h"
#include "platform/worldServices.h"
#include "world/bomb.h"
#include "world/cableEnd.h"
#include "world/collision.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/matchServices.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"
#include "world/vecOps.h"
#include "world/wall.h"

#include <algorithm>
#include <cstdint>

namespace {
const PooledClassRegistration kPopWallPool(kPoolArenaPiece, sizeof(PopWall));

// Rates are added to the height fraction once per update, so a rise is positive and a fall
// negative. In holds, bit value 2 stops the cycle at the top until a trigger and 1 stops it at the
// bottom; with 0 the wall keeps cycling on its timers.
struct PopWallPreset {
    int32_t timeDown;
    float riseRate;
    int32_t timeUp;
    float fallRate;
    int32_t holds;
    int32_t startState;
    float startFraction;
};
constexpr PopWallPreset kPresets[PopWall::kTypeCount] = {
    {0, 0.0f, 0, 0.0f, 2, 4, 1.0f},
    {60, 0.0333333f, 240, -0.05f, 0, 6, 1.0f},
    {240, 0.05f, 60, -0.0333333f, 0, 2, 0.0f},
    {120, 0.0166667f, 0, -0.25f, 2, 4, 1.0f},
    {120, 0.0166667f, 0, -0.25f, 2, 4, 1.0f},
};
constexpr int32_t kBaseModelKind = 120;
constexpr int32_t kSoundStruck = 97;
constexpr int32_t kSoundRising = 94;
constexpr int32_t kSoundHeld = 96;
constexpr int32_t kSoundSinking = 95;
constexpr uint32_t kVolumeFlags = 7;

// Adds the step to the first kind of the type's run: step 2 gives 79 for type 3, 83 for type 4 and
// 75 for the others.
int32_t StepModelKind(int32_t type, int32_t step) {
    return (type == 3 ? 77 : type == 4 ? 81 : 73) + step;
}

// Shared by live placement and replay, so both derive the depth-sort points from the wall's ends,
// flattened to height 0.
void PlaceStepModel(ModelInstance* shown, const Vec3& angles, const Vec3& at, const Vec3& endA,
                    const Vec3& endB) {
    PlaceModelByAngles(shown, at, angles);
    shown->sortPoints[0] = Vec3{endA.x, endA.y, 0.0f};
    shown->sortPoints[1] = Vec3{endB.x, endB.y, 0.0f};
}
} // namespace

IntrusiveList<ListNode> gPopWalls;

namespace {

// The tick `ticks` after now: a level file's times are any 32-bit values, so the deadline is
// held to the 32-bit range instead of wrapping.
int32_t TickAfter(int64_t ticks) {
    // Widened before the addition: 100 plus INT32_MAX would overflow in 32 bits, but here ends as
    // INT32_MAX.
    const int64_t tick = int64_t(gTickCount) + ticks;
    return int32_t(std::clamp<int64_t>(tick, INT32_MIN, INT32_MAX));
}

} // namespace

PopWall* PopWall::CreateFromStream(Stream* stream) {
    return CreateFromStreamRecord(stream, &CreateFromRecord);
}

PopWall* PopWall::CreateFromRecord(const PopWallRecord& record) {
    // Refused before anything is allocated, because the type indexes kPresets both here and in
    // Init.
    if (record.type < 0 || record.type >= kTypeCount) return nullptr;
    auto* wall = new PopWall;
    wall->position = record.position;
    wall->type = record.type;
    wall->mode = record.mode;
    wall->startOffset = record.startOffset;
    wall->triggerSpeed = record.triggerSpeed;
    const PopWallPreset& preset = kPresets[record.type];
    // A negative mode takes times and rates from the record, any other mode from the preset. The
    // hold bits come from the preset in both cases.
    if (record.mode < 0) {
        wall->timeDown = record.timeDown;
        wall->riseRate = record.riseRate;
        wall->timeUp = record.timeUp;
        wall->fallRate = record.fallRate;
    } else {
        wall->timeDown = preset.timeDown;
        wall->riseRate = preset.riseRate;
        wall->timeUp = preset.timeUp;
        wall->fallRate = preset.fallRate;
    }
    wall->holds = preset.holds;
    wall->Init(record.heading);
    return wall;
}

void PopWall::Init(float headingDegrees) {
    tag = FourCharTag("popw");
    step = 3;
    gPopWalls.Append(this);
    model = nullptr;
    angles = Vec3{0.0f, 0.0f, headingDegrees};
    baseModel = CreateModelInstance(gModelScene, kBaseModelKind, 0);

    Vec2FromHeading(heading, headingDegrees);
    // The heading turned a quarter clockwise. With heading (0, 1) the side is (1, 0), so at(0.25,
    // 4.75) lies 4.75 along x and 0.25 along y from the position.
    side = Vec2{heading.y, -heading.x};
    const Vec2 p{position.x, position.y};
    auto at = [&](float alongHeading, float alongSide) {
        return Vec2{p.x + alongHeading * heading.x + alongSide * side.x,
                    p.y + alongHeading * heading.y + alongSide * side.y};
    };
    frontEnds[0] = at(0.25f, 4.75f);
    frontEnds[1] = at(0.25f, -4.75f);
    // The back face runs opposite to the front one, so the two go round the outline in the same
    // sense.
    backEnds[0] = at(-0.25f, -4.75f);
    backEnds[1] = at(-0.25f, 4.75f);
    // End caps of radius 0.25 centred 4.75 out join the two faces and bring the half length to
    // 5.0, the same reach that IsTriggered tests along the wall.
    const Vec2 a = at(0.0f, -4.75f);
    const Vec2 b = at(0.0f, 4.75f);
    endACentre = Vec3{a.x, a.y, position.z};
    endBCentre = Vec3{b.x, b.y, position.z};
    // The first step is shown once the ends are known: its record carries them.
    ShowStep();
    SetVolumes(kPopWallStepHeights[step]);
    RegisterVolumes();
    SetPhaseFlags(0x201);

    const PopWallPreset& preset = kPresets[type];
    state = preset.startState;
    fraction = preset.startFraction;
    // These types start inside a wait, past the state that would call StartWait, so the first
    // deadline is set here. Type 1 starts raised and waits timeUp, type 2 starts sunk and waits
    // timeDown; a wait of 240 with offset 30 ends 270 ticks from now.
    if (type == 1 || type == 2) {
        const int32_t wait = type == 1 ? timeUp : timeDown;
        int32_t offset = startOffset;
        // A negative offset draws one within the first wait (none when that wait is 0).
        if (offset < 0) offset = wait > 0 ? int32_t(DeterministicRandom(0) % uint32_t(wait)) : 0;
        deadline = TickAfter(int64_t(wait) + offset);
    }
    triggered = 0;

    PlaceModelByAngles(baseModel, position, angles);
    if (gPreloadOnCreate) {
        // Starts at 1 because step 0 shows no model.
        for (int32_t s = 1; s <= 3; ++s) {
            ReleaseModelInstance(CreateModelInstance(gModelScene, StepModelKind(type, s), 0));
        }
        if (!gDemoLevel) {
            for (int32_t entry : {kSoundStruck, kSoundRising, kSoundHeld, kSoundSinking}) {
                MarkSound(entry);
            }
        }
    }
}

PopWall::~PopWall() {
    if (step > 0) UnregisterVolumes();
    gPopWalls.Remove(this);
    ReleaseRecorded(model);
    ReleaseModelInstance(baseModel);
}

// The faces take absolute bottom and top heights, while the caps take a base point and a height,
// so position.z is added only for the faces.
void PopWall::SetVolumes(float height) {
    frontFace.Set(frontEnds[0], frontEnds[1], position.z, position.z + height);
    backFace.Set(backEnds[0], backEnds[1], position.z, position.z + height);
    endACap.Set(endACentre, 0.25f, height);
    endBCap.Set(endBCentre, 0.25f, height);
}

void PopWall::RegisterVolumes() {
    AddWallCollider(&frontFace, this, kVolumeFlags);
    AddWallCollider(&backFace, this, kVolumeFlags);
    AddCylinderCollider(&endACap, this, kVolumeFlags);
    AddCylinderCollider(&endBCap, this, kVolumeFlags);
}

void PopWall::UnregisterVolumes() {
    RemoveWallCollider(&frontFace);
    RemoveWallCollider(&backFace);
    RemoveCylinderCollider(&endACap);
    RemoveCylinderCollider(&endBCap);
}

void PopWall::StartWait(int32_t ticks) {
    deadline = TickAfter(ticks);
}

// Returns 1 once the fraction passes an end, not when it merely lands on it. Falling from 1.0 at
// -0.25 gives 0.75, 0.5, 0.25 and 0, and only the fifth call goes below 0, is clamped and reports
// the end.
int PopWall::Move(float rate) {
    int reached = 0;
    fraction += rate;
    if (fraction > 1.0f) {
        fraction = 1.0f;
        reached = 1;
    } else if (fraction < 0.0f) {
        fraction = 0.0f;
        reached = 1;
    }
    const int32_t old = step;
    // Adding 0.49 before rounding makes this nearly a round-up: 0 stays step 0, 0.05 gives 0.64
    // and step 1, 0.5 gives 1.99 and step 2, 1.0 gives 3.49 and step 3. A rising wall therefore
    // blocks almost at once, and a sinking one is gone only at the very bottom.
    step = FloatToNearestInt(3.0f * fraction + 0.49f);
    step = step < 0 ? 0 : step > 3 ? 3 : step;
    if (step != old) {
        SetVolumes(kPopWallStepHeights[step]);
        // The volumes are listed exactly while the wall stands above the floor: the destructor
        // goes by the step, so a step changed here without them left a deleted wall's volumes
        // in the collision lists.
        if (old > 0 && step == 0) UnregisterVolumes();
        if (old == 0 && step > 0) RegisterVolumes();
        const float rise = kPopWallStepHeights[step] - kPopWallStepHeights[old];
        for (CableEnd* end = attachments.head; end;) {
            // Read before the cable is removed, since that may take the end out of this list.
            CableEnd* next = end->next;
            if (step == 0) {
                if (end->cable) RemoveCable(end->cable);
            } else {
                // Moves the end by the change in wall height, which is negative while sinking. At
                // step 0 there is nothing left to hold on to, so the cable is removed instead.
                end->localPoint.z += rise;
                end->worldPoint.z += rise;
            }
            end = next;
        }
    }
    return reached;
}

// Walks one object list from its first node and returns 1 at the first object that sets the wall
// off. The nodes must be GameObjects, as the cast is unchecked.
int PopWall::IsTriggered(ListNode* first) {
    if (!DropsWhenApproached()) return 0;
    for (ListNode* node = first; node; node = node->next) {
        auto* object = static_cast<GameObject*>(node);
        const bool isBomb = object->tag == FourCharTag("bomb");
        // An odd mode lets only bombs set the wall off.
        if ((mode & 1) && !isBomb) continue;
        const Vec2 v{object->position.x - position.x, object->position.y - position.y};
        const float along = v.x * side.x + v.y * side.y;
        const float across = v.x * heading.x + v.y * heading.y;
        // A box aligned with the wall: less than 5 from the centre lengthwise and up to 8 to the
        // front or back. Height plays no part.
        if (!(along > -5.0f && along < 5.0f && across >= -8.0f && across <= 8.0f)) continue;
        float speed = Vec3Length(object->velocity);
        float threshold = triggerSpeed;
        if (Rocket* rocket = AsRocket(object)) {
            // A rocket whose rider is of player kind 0 triggers at any speed; other rockets must
            // pass the speed test below.
            if (GetRiderPlayerKind(GetRocketRider(rocket)) == 0) return 1;
            float idle = 0.0f;
            float cruise = 0.0f;
            float full = 0.0f;
            GetRocketTopSpeeds(rocket, &idle, &cruise, &full);
            // Rockets are judged by their own top speeds instead of triggerSpeed. With idle 10,
            // cruise 20 and full 30, the limit is 25 for the type that drops for fast objects and
            // 15 otherwise.
            threshold = type == kTypeDropsForFast ? (full + cruise) / 2.0f : (cruise + idle) / 2.0f;
        }
        if (type == kTypeDropsForFast) {
            // Such a bomb counts at half speed, so it must fly at 50 to meet a limit of 25.
            if (isBomb && GetRiderPlayerKind(static_cast<Bomb*>(object)->ownerRef.Resolve()) == 0) {
                speed *= 0.5f;
            }
            if (speed >= threshold) return 1;
        } else if (speed <= threshold) {
            return 1;
        }
    }
    return 0;
}

void PopWall::Update() {
    if (DropsWhenApproached() && state == kStateStanding) {
        if (IsTriggered(gRockets.head) || IsTriggered(gBombs.head)) triggered = 1;
    }
    const int32_t old = step;
    const int32_t now = gTickCount;
    // The cases fall through so that one update can finish a wait and make the first move. When a
    // standing wall is triggered and timeUp is 0, the deadline equals the current tick, and the
    // wall starts sinking in this same update.
    switch (state) {
    case 0:
        if (!triggered) break;
        triggered = 0;
        [[fallthrough]];
    case 1:
        StartWait(timeDown);
        state = kStateSunk;
        [[fallthrough]];
    case kStateSunk:
        if (deadline > now) break;
        PlaySoundEntry(kSoundRising, this);
        state = kStateRising;
        [[fallthrough]];
    case kStateRising:
        if (Move(riseRate)) {
            if (holds & 2) {
                PlaySoundEntry(kSoundHeld, this);
                state = kStateStanding;
            } else {
                state = 5;
            }
        }
        break;
    case kStateStanding:
        if (!triggered) break;
        triggered = 0;
        [[fallthrough]];
    case 5:
        StartWait(timeUp);
        state = 6;
        [[fallthrough]];
    case 6:
        if (deadline > now) break;
        PlaySoundEntry(kSoundSinking, this);
        state = 7;
        [[fallthrough]];
    case 7:
        if (Move(fallRate)) {
            if (holds & 1) {
                PlaySoundEntry(kSoundHeld, this);
                state = 0;
            } else {
                state = 1;
            }
        }
        break;
    default:
        break;
    }
    // The model is rebuilt only when the step changed, though the fraction moves on every update
    // of a rise or fall.
    if (step == old) return;
    ShowStep();
}

void PopWall::ShowStep() {
    ReleaseRecorded(model);
    model = nullptr;
    if (step == 0) return;
    if (step < 1 || step > 3) {
        GAME_ASSERT_AT(false, "popwall", 243);
        return;
    }
    model = CreateModelInstance(gModelScene, StepModelKind(type, step), 0);
    if (gReplayRecorder) {
        gReplayRecorder->RecordModelShown(model);
        if (gReplayRecorder->recording) {
            // PlayFrame starts reading at the handle, so this word must already have been taken
            // from the replay by then.
            gReplayRecorder->WriteWord(kStepRecord);
            gReplayRecorder->WriteWord(ModelInstanceHandle(model));
            gReplayRecorder->WriteVector(angles);
            gReplayRecorder->WriteVector(position);
            gReplayRecorder->WriteVector(endACentre);
            gReplayRecorder->WriteVector(endBCentre);
        }
    }
    PlaceModel();
}

void PopWall::PlayFrame() {
    if (!gReplayRecorder) return;
    // All values are read before the handle is checked, so a model that cannot be resolved still
    // leaves the reader at the end of this record.
    ModelInstance* shown = ResolveModelInstanceHandle(gReplayRecorder->ReadWord());
    const Vec3 shownAngles = gReplayRecorder->ReadVector();
    const Vec3 at = gReplayRecorder->ReadVector();
    const Vec3 endA = gReplayRecorder->ReadVector();
    const Vec3 endB = gReplayRecorder->ReadVector();
    if (shown) PlaceStepModel(shown, shownAngles, at, endA, endB);
}

void PopWall::PlaceModel() {
    if (model) PlaceStepModel(model, angles, position, endACentre, endBCentre);
}

int PopWall::AllowCableContact(Cable* cable, ColliderEntry* entry) {
    return AllowFixedObjectCableContact(this, cable, entry, "popwall", 607);
}

void PopWall::OnHitBy(GameObject* striker, ContactRecord* contact) {
    // Rockets make no struck sound here. Without a striker the contact alone decides, and it needs
    // an impulse of at least 500.
    if (striker && striker->tag == FourCharTag("rock")) return;
    if (contact && contact->impulseMagnitude >= 500.0f) PlaySoundEntry(kSoundStruck, this);
}
