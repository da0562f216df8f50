/*
 * Runs a short flash as a pooled game object: Create positions it, Init enters it in the record
 * and model phases, and RecordFrame counts its ticks, changes the material and ends it. The static
 * PlayFrame shows the same flash from replay words and needs no Explosion object. Both paths draw
 * through ShowFrame, and PlayFrame must read its words in the order RecordFrame writes them.
 */
#include "world/explosion.h"

#include "platform/core/gameAssert.h"
#include "platform/core/twnew.h"
#include "port/rwl/rwl.h"
#include "world/frontServices.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"
#include "world/vecOps.h"

namespace {
const PooledClassRegistration kExplosionPool(kPoolExplosionSmoke, sizeof(Explosion));

// Gives every polygon of the model's clump that frame's material (nothing when the set or frame
// has none, or the model no clump).
void ShowFrame(ModelInstance* model, int32_t set, int32_t frame) {
    // The set and frame can come straight from a replay, so both are checked before they index the
    // table.
    if (!model || set < 0 || set >= Explosion::kSetCount || frame < 0 || frame >= 8) return;
    port::rwl::RwlMaterial* material = gExplosionFrames[set][frame];
    port::rwl::RwlClump* clump = model->ChooseDetailClump();
    if (!material || !clump) return;
    port::rwl::RwlForAllClumpPolygons(clump, port::rwl::RwlSetPolygonMaterial, material);
}

} // namespace

IntrusiveList<ListNode> gExplosions;

Explosion* Explosion::Create(GameObject* source, int32_t type) {
    if (type < 0 || type >= kSetCount) {
        GAME_ASSERT_AT(false, "explosion", 40);
        return nullptr;
    }
    auto* explosion = new Explosion;
    if (source) {
        explosion->position = source->position;
        if (type != 1) explosion->followed = source;
    }
    // Init places the model at position, so the source's position has to be copied first.
    explosion->Init(type);
    return explosion;
}

void Explosion::Init(int32_t type) {
    gExplosions.Append(this);
    tag = FourCharTag("expl");
    // Bits 8 and 9: RecordFrame in the tick, PlaceModel once after the ticks.
    SetPhaseFlags(0x300);
    frame = 0;
    set = type;
    frameTimer = kTicksPerFrame;
    int32_t frames = gExplosionFrameCounts[type];
    frames = frames < 0 ? 0 : frames > 8 ? 8 : frames;
    // With 8 frames life is 80: the frame changes on RecordFrame calls 10, 20 and so on to 70, and
    // call 80 ends the explosion before frame could become 8.
    life = frames * kTicksPerFrame;
    model = CreateModelInstance(gModelScene, Explosion::kModelKind, type);
    if (model) {
        ShowFrame(model, set, 0);
        PlaceModelByAngles(model, position);
    }
    if (gReplayRecorder) gReplayRecorder->RecordModelShown(model);
}

Explosion::~Explosion() {
    gExplosions.Remove(this);
    followed = nullptr;
    ReleaseRecorded(model);
}

// Starts again from the followed object's position on each call, so the one-unit shift towards the
// camera does not add up. With no eye, or an eye exactly at the object, the explosion stays at the
// object itself.
void Explosion::Follow() {
    if (!followed) return;
    position = followed->position;
    Vec3 eye{};
    if (!GetChaseCameraEye(&eye)) return;
    Vec3 towards = Sub(eye, position);
    if (Vec3LengthSquared(towards) > 0.0f) {
        Vec3Normalize(towards);
        position = Add(position, towards);
    }
}

void Explosion::RecordFrame() {
    if (--life <= 0) {
        Kill();
        return;
    }
    if (--frameTimer <= 0) {
        ++frame;
        int32_t frames = gExplosionFrameCounts[set];
        if (frame >= frames) {
            Kill();
            return;
        }
        ShowFrame(model, set, frame);
        frameTimer = kTicksPerFrame;
    }
    if (!gReplayRecorder || !gReplayRecorder->RecordsThisTick()) return;
    // PlaceModel runs only after the ticks, so the position is brought up to date here before it
    // is written.
    Follow();
    gReplayRecorder->WriteWord(Explosion::kFrameRecord);
    gReplayRecorder->WriteWord(ModelInstanceHandle(model));
    gReplayRecorder->WriteVector(position);
    gReplayRecorder->WriteWord(uint32_t(set));
    gReplayRecorder->WriteWord(uint32_t(frame));
}

void Explosion::PlaceModel() {
    Follow();
    PlaceModelByAngles(model, position);
}

void Explosion::PlayFrame() {
    if (!gReplayRecorder) return;
    ModelInstance* shown = ResolveModelInstanceHandle(gReplayRecorder->ReadWord());
    Vec3 at = gReplayRecorder->ReadVector();
    int32_t shownSet = int32_t(gReplayRecorder->ReadWord());
    int32_t shownFrame = int32_t(gReplayRecorder->ReadWord());
    // Tested only after the four reads, so a model that is gone still leaves the stream at the
    // next record.
    if (!shown) return;
    ShowFrame(shown, shownSet, shownFrame);
    PlaceModelByAngles(shown, at);
}
