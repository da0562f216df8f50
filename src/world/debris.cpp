/*
 * Creates, moves and removes the loose pieces that break off or are thrown from other objects. The
 * spawn functions pick a shape and model, and Make counts and lists the piece and lets SetShape
 * fill it from the shape table and the source's state; most then launch it with a salted random
 * impulse. Forces, a half step and a full step move a piece, and contacts redo the step with the
 * changed momentum. A piece ends by expiry or by coming to rest, and its destructor undoes the
 * listing and passes on the model. The piece count is shared by the spawn functions as their
 * limit.
 */
#include "world/debris.h"

#include "platform/core/deterministicRandom.h"
#include "platform/core/gameAssert.h"
#include "platform/core/twnew.h"
#include "platform/shell/main.h"
#include "platform/worldServices.h"
#include "world/cableEnd.h"
#include "world/cableSegment.h"
#include "world/collision.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/matchServices.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"
#include "world/vecOps.h"

namespace {
const PooledClassRegistration kDebrisPool(kPoolDebris, sizeof(Debris));

constexpr DebrisShape kPartShape{20.0f, 0.5f, 1.0f, 0.5f, 2.5f, 7.0f, 0.66f, 2, 0.5f, 5};
constexpr DebrisShape kSmallShape{4.0f, 0.1f, 0.1f, 0.1f, 0.1f, 10.0f, 0.75f, 1, 0.1f, 8};
constexpr DebrisShape kHeavyShape{20.0f, 0.1f, 0.1f, 0.1f, 0.1f, 10.0f, 0.75f, 1, 0.5f, 8};

// Shape and model kind advance together from these bases: wreck draw 3 is shape 14 with model kind
// 40, and piece kind 44 is shape 18.
constexpr int32_t kScrapShape = 10;
constexpr int32_t kFirstWreckShape = 11;
constexpr int32_t kBombWreckShape = 27;
constexpr int32_t kScrapModelKind = 27;
constexpr int32_t kFirstWreckModelKind = 37;
constexpr int32_t kBombWreckModelKind = 53;
constexpr int32_t kFirstPieceKind = 43;
constexpr int32_t kLastPieceKind = 52;

bool IsPartShape(int32_t shape) {
    return shape >= 0 && shape <= 9;
}

float R(uint32_t salt) {
    return float(DeterministicRandom(salt)) / 32768.0f;
}

// Anything outside 0 to 9 becomes 0, which keeps the result usable both as a part shape and as an
// offset to the ten scrap models.
int32_t CycleTypeOf(GameObject* source) {
    int32_t type = GetRocketCycleType(AsRocket(source));
    return type < 0 || type > 9 ? 0 : type;
}

// A piece's own model writes no shown event: its poses (record 4) and the removal event make
// it again in a playback, and once the piece is gone a shown event would name a model that
// no saved replay lists.
ModelInstance* MakeModel(int32_t kind) {
    ModelInstance* model = CreateModelInstance(gModelScene, kind, 0);
    if (model) model->Show();
    return model;
}
} // namespace

// Indexed by shape: 0 to 9 are parts by cycle type, 10 is scrap, 11 to 16 are cycle wreckage, 17
// to 26 are the single pieces and 27 is bomb wreckage. The spawn functions compute these indices,
// and 18 and 19, the heavy ones, are also tested by number, so rows cannot be reordered alone.
const DebrisShape kDebrisShapes[Debris::kShapeCount] = {
    kPartShape,  kPartShape,  kPartShape,  kPartShape,  kPartShape,  kPartShape,  kPartShape,
    kPartShape,  kPartShape,  kPartShape,  kSmallShape, kSmallShape, kSmallShape, kSmallShape,
    kSmallShape, kSmallShape, kSmallShape, kSmallShape, kHeavyShape, kHeavyShape, kSmallShape,
    kSmallShape, kSmallShape, kSmallShape, kSmallShape, kSmallShape, kSmallShape, kSmallShape,
};

IntrusiveList<ListNode> gDebris;
int32_t gDebrisCount = 0;

// Checks neither the limit nor the source; that is left to the spawn functions, which also set the
// model afterwards.
Debris* Debris::Make(int32_t newShape, GameObject* source) {
    auto* piece = new Debris;
    piece->tag = FourCharTag("debr");
    ++gDebrisCount;
    gDebris.Append(piece);
    piece->SetShape(newShape, source);
    return piece;
}

void Debris::SetShape(int32_t newShape, GameObject* source) {
    const DebrisShape& row = kDebrisShapes[newShape];
    shape = newShape;
    // Drag is proportional to mass, so the slowing it causes depends only on the row's factor.
    drag = row.dragFactor * row.mass;
    weight = row.mass * 9.81f;
    boundSize = row.boundSize;
    sphereRadius = row.sphereRadius;
    halfSizes = Vec3{row.a * 0.5f, row.b * 0.5f, row.c * 0.5f};
    SetMassAndInertia(row.mass, row.a, row.b, row.c);
    SetCollisionSizes(0, row.sphereCount);
    SetPhaseFlags(0x34f);
    // Zero means the piece never expires. There are 60 ticks to a second: 5 seconds from tick 1000
    // gives 1300.
    expiry = row.lifetimeSeconds == 0 ? 0 : gTickCount + 60 * row.lifetimeSeconds;
    // A rigid source hands over its state, while any other source gives just its position, which
    // must then be saved because the integration starts from the saved state. Bounds and shapes
    // come last as they depend on the position.
    if (RigidBody* body = source ? source->AsRigidBody() : nullptr) {
        CopyState(body);
    } else if (source) {
        position = source->position;
        SaveState();
    }
    UpdateBounds();
    CommitCollisionShapes();
}

Debris::~Debris() {
    gDebris.Remove(this);
    --gDebrisCount;
    if (model) {
        // Kinds below kOwnModelKind are models taken over from a part and are released by another
        // route than those made here. With a recorder running, an own model is handed to it
        // instead of being released directly.
        if (model->kind >= kOwnModelKind) {
            if (model->kind >= 65536) ReportError(0, "Internal error", "Bad Debris");
            if (gReplayRecorder) {
                gReplayRecorder->RecordDebrisRemoved(model);
            } else {
                ReleaseModelInstance(model);
            }
        } else {
            ReleaseRecorded(model);
        }
    }
    ReleaseModelInstance(shadow);
}

// The piece takes over partModel, but with no source nothing is made and the model stays with the
// caller. The piece limit does not apply. launch only switches the launch on; its strength comes
// from the shape row.
Debris* Debris::SpawnFromPart(ModelInstance* partModel, GameObject* source, float launch) {
    if (!source) return nullptr;
    Debris* piece = Make(CycleTypeOf(source), source);
    piece->model = partModel;
    if (launch != 0.0f) piece->Launch(piece->shape);
    return piece;
}

Debris* Debris::SpawnScrap(GameObject* source, float, int32_t count) {
    if (!source || !gExtraScenery || !IsNearViewedObject(source)) return nullptr;
    Debris* last = nullptr;
    const int32_t modelKind = kScrapModelKind + CycleTypeOf(source);
    // Make raises the count, so the limit is checked anew for each piece and fewer than count may
    // appear.
    for (int32_t i = 0; i < count && gDebrisCount < kMaxDebris; ++i) {
        last = Make(kScrapShape, source);
        last->model = MakeModel(modelKind);
        // A launch uses seven salts in a row, so steps of 13 keep the pieces' draws apart: 13 to
        // 19, then 26 to 32.
        last->Launch(13 * (i + 1));
    }
    return last;
}

Debris* Debris::SpawnWreckage(GameObject* source, float, int32_t count) {
    if (!source || !IsNearViewedObject(source)) return nullptr;
    const bool fromCycle = source->tag == FourCharTag("rock");
    if (!fromCycle && source->tag != FourCharTag("bomb")) GAME_ASSERT_AT(false, "debris", 248);
    Debris* last = nullptr;
    for (int32_t i = 0; i < count && gDebrisCount < kMaxDebris; ++i) {
        if (fromCycle) {
            // The salt itself picks the wreck and the launch starts one later, so piece 0 uses 17
            // to 24 and piece 1 uses 35 to 42.
            const int32_t salt = 17 + 18 * i;
            const int32_t r = int32_t(DeterministicRandom(uint32_t(salt)) % 6);
            last = Make(kFirstWreckShape + r, source);
            last->model = MakeModel(kFirstWreckModelKind + r);
            last->Launch(salt + 1);
        } else {
            last = Make(kBombWreckShape, source);
            last->model = MakeModel(kBombWreckModelKind);
            last->Launch(17 * (i + 1));
        }
    }
    return last;
}

Debris* Debris::SpawnPiece(GameObject* source, float launch, int32_t kind) {
    int32_t k = 0;
    if (kind >= kFirstPieceKind && kind <= kLastPieceKind) {
        k = kind - kFirstPieceKind;
    } else if (kind < 0) {
        // A random choice steps past 1, 2 and 8, so a draw of 1 ends at 3 and 8 becomes 9. The
        // heavy pieces thus appear only when asked for by kind.
        k = int32_t(DeterministicRandom(0) % 10);
        while (k == 1 || k == 2 || k == 8) k = (k + 1) % 10;
    } else {
        GAME_ASSERT_AT(false, "debris", 330);
        return nullptr;
    }
    if (!source) return nullptr;
    // The heavy pieces are made on every machine of a network game: they can be hooked.
    const bool everywhere = (k == 1 || k == 2) && IsNetworkGame();
    // The count and the view differ between machines, so neither may stop a piece that all of them
    // need. The count can therefore go over the limit, which is why it is compared with >=.
    if (!everywhere && (gDebrisCount >= kMaxDebris || !IsNearViewedObject(source))) return nullptr;
    Debris* piece = Make(k + 17, source);
    piece->model = MakeModel(k + kFirstPieceKind);
    if (launch != 0.0f) piece->Launch(k);
    return piece;
}

void Debris::Launch(int32_t salt) {
    const DebrisShape& row = kDebrisShapes[shape];
    // Scaling by mass makes the speed gained independent of it: a launch factor of 10 gives a
    // speed between about 9 and 11.
    const float magnitude = (0.9f + 0.2f * R(uint32_t(salt))) * row.launchFactor * row.mass;
    uint32_t n = uint32_t(salt) + 1;
    Vec3 v{};
    float length = 0.0f;
    // The third component is at least 0.5, so the first draw always has a length.
    do {
        // The sideways parts lie within half a unit of zero and the upward part is at least 0.5,
        // so pieces always start upwards.
        v = Vec3{R(n) - 0.5f, R(n + 1) - 0.5f, R(n + 2) + 0.5f};
        n += 3;
        length = Vec3Length(v);
    } while (length == 0.0f);
    const Vec3 linear = Scale(v, magnitude / length);
    // A random lever arm turns the same impulse into spin, as if the piece had been struck off its
    // centre.
    const Vec3 a{R(n) - 0.5f, R(n + 1) - 0.5f, R(n + 2) - 0.5f};
    ApplyImpulse(linear, Cross(a, linear));
}

void Debris::Update() {
    // The heavy pieces lose linear momentum on top of their drag, keeping about 36% after 60
    // updates. Spin, which has no drag force, keeps about 61% for every shape.
    if (shape == 18 || shape == 19) ScaleLinearMomentum(0.98333335f);
    ScaleAngularMomentum(0.9916667f);
}

// Adds to the force sum, so other forces on the piece survive. Falling speed levels off at weight
// over drag, 19.62 for a drag factor of 0.5.
void Debris::ApplyForces(int) {
    forceSum = Add(forceSum, Scale(velocity, -drag));
    forceSum.z -= weight;
}

void Debris::IntegrateHalfStep() {
    CommitCollisionShapes();
    // Saves the state before going half a tick ahead. The full step starts again from that saved
    // state, so this one has to run first.
    SaveAndIntegrate(1.0f / 120.0f);
}

void Debris::IntegrateFullStep() {
    IntegrateFromSaved(1.0f / 60.0f);
    if (movedFlag) UpdateBounds();
}

void Debris::CollideWithWorld() {
    const int32_t now = gTickCount;
    const bool expired = expiry != 0 && expiry <= now;
    if (attachmentCount == 0) {
        // A free piece also ends once it is low and has almost no vertical speed. A held piece
        // skips this test, as it may hang still on its cable.
        if (expired || (position.z < 0.5f && velocity.z > -0.04f && velocity.z < 0.04f)) {
            Kill();
            return;
        }
    } else if (expired) {
        // A held piece lives on; its cables are cut every 300 ticks.
        for (CableEnd* end = attachments.head; end; end = end->next) {
            if (GameObject* cable = end->cable ? CableObject(end->cable) : nullptr) cable->Kill();
        }
        expiry = now + 300;
    }
    // Bounces come first, and the push-out then deals with whatever still ends inside the world.
    if (movedFlag) {
        CollideBoxesWithWorld(this, sweepBounds, 0.25f);
        PushBoxesOutOfWorld(this, sweepBounds);
    }
}

void Debris::HandleContact(ContactRecord* contact) {
    // A part that has not moved ignores contacts.
    if (IsPartShape(shape) && !movedFlag) return;
    ApplyImpulse(contact->firstLinear, contact->firstAngular);
    // Repeats the whole tick from the saved state with the new momentum, replacing the move that
    // led to the contact; the bounds must follow.
    MoveFromSaved(1.0f / 60.0f);
    UpdateBounds();
}

// The counterpart of HandleContact for when the other object ran the test: this piece is the
// second body and takes the second pair of impulses.
void Debris::OnHitBy(GameObject*, ContactRecord* contact) {
    if (IsPartShape(shape) && !movedFlag) return;
    ApplyImpulse(contact->secondLinear, contact->secondAngular);
    MoveFromSaved(1.0f / 60.0f);
    UpdateBounds();
}

void Debris::ComputeWorldBoxes(CollisionState* state) {
    if (IsPartShape(shape) && sphereCount >= 2) {
        const Mat3& r = state->rotation;
        // Pulls the sphere centres in by one radius so that the spheres end flush with the part:
        // half length 1.25 and radius 0.5 put them 0.75 from the middle.
        const float reach = halfSizes.y - sphereRadius;
        const Vec3 forward{reach * r.m[3], reach * r.m[4], reach * r.m[5]};
        state->spheres[0].Set(Add(state->position, forward), sphereRadius);
        state->spheres[1].Set(Sub(state->position, forward), sphereRadius);
        if (state == &current) SpanSweepBounds();
    } else if (sphereCount >= 1) {
        state->spheres[0].Set(state->position, sphereRadius);
    }
    state->spheresValid = 1;
}

void Debris::UpdateBounds() {
    CollisionBox box;
    box.SetAroundPoint(position, boundSize);
    RenewBounds(box, false);
}

int Debris::IntersectCableSegment(CableSegment* segment) {
    // Only parts and the two heavy pieces can be caught by a cable.
    if (!segment || !(IsPartShape(shape) || shape == 18 || shape == 19)) return 0;
    if (!current.spheresValid) ComputeWorldBoxes(&current);
    if (!FindNearestSphereHit(segment, current.spheres, sphereCount)) return 0;
    // The cable is given the piece's centre, not the point on the sphere that it touched.
    segment->hitPoint = position;
    return 1;
}

void Debris::RecordFrame() {
    if (!gReplayRecorder || !gReplayRecorder->RecordsThisTick() || !model) return;
    gReplayRecorder->WriteWord(model->kind < kOwnModelKind ? kPartRecord : kPieceRecord);
    // PlayFrame reads orientation and then position, so this order must stay the same in both.
    gReplayRecorder->WritePose(ModelInstanceHandle(model), orientation, position);
}

void Debris::PlayFrame(ModelInstance* shown) {
    if (!gReplayRecorder) return;
    const Quat pose = gReplayRecorder->ReadQuat();
    const Vec3 at = gReplayRecorder->ReadVector();
    // The pose is read before this test because the replay stream has to move on even when there
    // is no model to place.
    if (!shown) return;
    Mat3 turn;
    turn.SetFromQuat(pose);
    PlaceModelByPose(shown, at, pose, turn);
}

void Debris::PlaceModel() {
    PlaceModelByPose(model, position, orientation, rotation);
    // The shadow follows x and y but stays at height 0.
    PlaceModelByAngles(shadow, Vec3{position.x, position.y, 0.0f});
}
