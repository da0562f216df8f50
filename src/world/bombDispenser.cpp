/*
 * Makes bombs of one kind at a fixed spot, set up from a level record and paced by a countdown
 * that Update lowers. Dispense either throws the new bomb out armed or sets it on the model as
 * heldBomb, and while one is held no other is made. ReleaseBomb ends the hold and restarts the
 * interval. The bomb's holder and the dispenser's heldBomb point at each other, so they are set
 * and cleared together.
 */
#include "world/bombDispenser.h"

#include "platform/core/deterministicRandom.h"
#include "platform/core/stream.h"
#include "platform/core/twnew.h"
#include "world/bomb.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/matchServices.h"

namespace {
const PooledClassRegistration kDispenserPool(kPoolArenaPiece, sizeof(BombDispenser));

constexpr int32_t kSoundLaunch = 93;
constexpr int32_t kSoundPresent = 92;
constexpr int32_t kExplosionModelKind = 20;
constexpr int32_t kDebrisModelKind = 53;

void WarmUp(int32_t kind, int32_t variant) {
    ReleaseModelInstance(CreateModelInstance(gModelScene, kind, variant));
}
} // namespace

IntrusiveList<ListNode> gDispensers;
int32_t gDispenserCount = 0;

BombDispenser* BombDispenser::CreateFromStream(Stream* stream) {
    return CreateFromStreamRecord(stream, &CreateFromRecord);
}

BombDispenser* BombDispenser::CreateFromRecord(const DispenserRecord& record) {
    if (record.bombKind < 0 || record.bombKind >= kBombKindCount) return nullptr;
    auto* dispenser = new BombDispenser;
    dispenser->position = record.position;
    dispenser->angles.z = record.heading;
    dispenser->bombKind = record.bombKind;
    dispenser->mode = record.mode;
    dispenser->count = record.count;
    dispenser->interval = record.interval;
    dispenser->fuse = record.fuse;
    dispenser->launchSpeed = record.launchSpeed;
    dispenser->elevation = record.elevation;
    dispenser->spread = record.spread;
    dispenser->firstDelay = (record.mode & kModeFirstDelay) ? record.firstDelay : 0;
    if (record.mode >= 0) {
        // Without launch values in the record the defaults hold (the record's are those).
        dispenser->mode |= kModeLaunchValues;
    }
    // Init reads bombKind, mode, count and firstDelay, so the record has to be copied first.
    dispenser->Init();
    if (gPreloadOnCreate) {
        WarmUp(kBombModelKind + dispenser->bombKind, 0);
        WarmUp(kShadowModelKind, 0);
        if (dispenser->bombKind >= Bomb::kFirstExplosiveKind) {
            WarmUp(kExplosionModelKind, 1);
            for (int i = 0; i < 4; ++i) WarmUp(kDebrisModelKind, 0);
        }
        Bomb::MarkSounds(dispenser->bombKind);
    }
    return dispenser;
}

void BombDispenser::Init() {
    tag = FourCharTag("disp");
    model = CreateModelInstance(gModelScene, kDispenserModelKind, 0);
    heldBomb = nullptr;
    countdown = firstDelay;
    // The ball rules spawn the balls of the ball game from the dispensers themselves.
    remaining = (gGameMode == 0 && bombKind < Bomb::kFirstExplosiveKind) ? 0 : count;
    ++gDispenserCount;
    gDispensers.Append(this);
    SetPhaseFlags(0x1);
    if (gPreloadOnCreate && !gDemoLevel) MarkSound(IsLaunching() ? kSoundLaunch : kSoundPresent);
    PlaceModel();
}

BombDispenser::~BombDispenser() {
    // Goes first: it needs the model alive to detach the bomb's model, and it clears the bomb's
    // pointer back to this dispenser.
    ReleaseBomb();
    --gDispenserCount;
    gDispensers.Remove(this);
    ReleaseModelInstance(model);
}

void BombDispenser::Update() {
    if (!gPlayStarted || remaining <= 0) return;
    // A countdown that ran out keeps running down while a bomb is held; it stops at the
    // counter's end (a negative delay from a record starts it there).
    if (countdown > INT32_MIN) --countdown;
    // With an interval of 60 the next launch comes on the 60th update after the last. When
    // Dispense returns null, remaining is not spent and the next update tries again.
    if (countdown > 0 || heldBomb) return;
    if (Dispense(0)) {
        countdown = interval;
        --remaining;
    }
}

Bomb* BombDispenser::Dispense(uint32_t salt) {
    // Tested before heldBomb, so at 24 live bombs even a held bomb is not returned.
    if (gBombCount >= kMaxBombs) return nullptr;
    if (heldBomb) return heldBomb;
    Bomb* bomb = Bomb::Create(bombKind, position);
    if (!bomb) return nullptr;
    bomb->owner = this;
    if (IsLaunching()) {
        bomb->Arm(fuse);
        // A draw of 0 gives the heading minus the spread, 16384 the heading itself; a spread of
        // 180 covers the full circle.
        float h = angles.z - spread + (float(DeterministicRandom(salt)) / 32768.0f) * 2.0f * spread;
        // The mass factor makes launchSpeed a speed whatever the kind weighs. The vector is tilted
        // about X while it still points along Y and only then turned to the heading; the other
        // order would tilt it about the wrong axis.
        Vec3 impulse{0.0f, launchSpeed * bomb->mass, 0.0f};
        Vec3RotateAboutX(impulse, impulse, elevation);
        Vec3RotateAboutZ(impulse, impulse, h);
        Vec3 spin{0.0f, 0.0f, 0.0f};
        if (bombKind != 4) {
            Vec2 u;
            Vec2FromHeading(u, h);
            spin = Vec3{-3.0f * bomb->mass * u.y, 3.0f * bomb->mass * u.x, 0.0f};
        }
        bomb->ApplyImpulse(impulse, spin);
        PlaySoundEntry(kSoundLaunch, this);
        return bomb;
    }
    heldBomb = bomb;
    bomb->holder = this;
    if (model && bomb->model) {
        model->AttachChild(bomb->model);
        bomb->model->SetPosition(0.0f, 0.0f, bomb->position.z);
    }
    PlaySoundEntry(kSoundPresent, this);
    return bomb;
}

void BombDispenser::ReleaseBomb() {
    if (!heldBomb) return;
    if (model && heldBomb->model) model->DetachChild(heldBomb->model);
    // Update set the countdown when this bomb was made; setting it again makes the wait count from
    // the release.
    countdown = interval;
    heldBomb->holder = nullptr;
    heldBomb = nullptr;
}

void BombDispenser::PlaceModel() {
    if (!model) return;
    model->scale = Vec3{1.0f, 1.0f, 1.0f};
    model->angles = angles;
    model->position = position;
}

void PreloadDispenserModels() {
    // All instances stay alive until the last is made, so no creation can reuse one released
    // earlier in the loop.
    ModelInstance* made[2 * kMaxPreloadedDispensers] = {};
    int n = 0;
    int dispensers = 0;
    for (ListNode* node = gDispensers.head; node && dispensers < kMaxPreloadedDispensers;
         node = node->next, ++dispensers) {
        auto* dispenser = static_cast<BombDispenser*>(node);
        made[n++] = CreateModelInstance(gModelScene, kBombModelKind + dispenser->bombKind, 0);
        made[n++] = CreateModelInstance(gModelScene, kShadowModelKind, 0);
    }
    while (n > 0) ReleaseModelInstance(made[--n]);
}
