/*
 * Implements a pickup that grants a cable kind, a hook kind and a number of uses. The constructor
 * forces the kinds into table range, registers two cylinders and creates the reel and hook models.
 * Take hands the values out once and swaps the models for an empty reel, while the cylinders stay
 * registered until the destructor.
 */
#include "world/spool.h"

#include "platform/core/gameAssert.h"
#include "platform/core/twnew.h"
#include "world/cableSegment.h"
#include "world/collision.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/matchServices.h"

namespace {
const PooledClassRegistration kSpoolPool(kPoolArenaPiece, sizeof(Spool));

constexpr int32_t kCableSounds[Spool::kKindCount] = {1, 2, 3, 4, 4, 6};
constexpr int32_t kSoundTaken = 91;

// Creates an instance and releases it at once; only the effect of having created it is wanted.
void WarmUp(int32_t kind) {
    ReleaseModelInstance(CreateModelInstance(gModelScene, kind, 0));
}
} // namespace

// Indexed by kind, like the cable table below. The 99999 of kind 0 lets the other part decide the
// smaller value: hook 0 with cable 3 gives 3 uses, hook 1 with cable 4 gives 5.
const int32_t kSpoolHookUses[Spool::kKindCount] = {99999, 5, 1, 1, 1, 1};
const int32_t kSpoolCableUses[Spool::kKindCount] = {99999, 8, 8, 3, 15, 8};
const char* const kSpoolHookNames[Spool::kKindCount] = {
    "", "The Probe!", "The Claw!", "BAD HOOK TYPE", "Lawn Anchor!", "Suction Hook!"};
const char* const kSpoolCableNames[Spool::kKindCount] = {
    "", "Heavy Cable!", "Fine Line!", "Barbed Wire!", "Shrinker Line!", "Bungee Cord!"};

IntrusiveList<ListNode> gSpools;

Spool* Spool::CreateFromStream(Stream* stream) {
    return CreateFromStreamRecord(stream, &CreateFromRecord);
}

Spool* Spool::CreateFromRecord(const SpoolRecord& record) {
    auto* spool = new Spool(record.position, record.cableKind, record.hookKind);
    spool->reserved = record.reserved;
    spool->angles = Vec3{0.0f, 0.0f, record.heading};
    // The constructor placed the models before the heading was known, so they are placed again.
    spool->PlaceModel();
    return spool;
}

Spool::Spool(const Vec3& at, int32_t newCableKind, int32_t newHookKind) {
    // Kinds outside the tables read as 0 (hook kind 3 is no hook either).
    cableKind = (newCableKind >= 0 && newCableKind < kKindCount) ? newCableKind : 0;
    hookKind = (newHookKind >= 0 && newHookKind < kKindCount && newHookKind != 3) ? newHookKind : 0;
    tag = FourCharTag("spoo");
    taken = 0;
    position = at;
    // The cylinders start 0.5 below the position, so this keeps their base at 0 or higher: a z of
    // 0.2 becomes 0.5 and the base 0.
    if (position.z < 0.5f) position.z = 0.5f;
    gSpools.Append(this);

    const Vec3 base{position.x, position.y, position.z - 0.5f};
    body.Set(base, 0.5f, 1.0f);
    catcher.Set(base, 0.5f, 3.0f);
    AddCylinderCollider(&body, this, 5);
    AddCylinderCollider(&catcher, this, 2);

    spoolModel = CreateModelInstance(gModelScene, 114 + cableKind, 0);
    hookModel = CreateModelInstance(gModelScene, 67 + hookKind, 0);
    PlaceModel();

    // Includes the empty reel and the sound that Take will need later.
    if (gPreloadOnCreate) {
        for (int32_t kind : {kEmptyReelModelKind, 94 + cableKind, 88 + cableKind, 3}) WarmUp(kind);
        if (!gDemoLevel) {
            MarkSound(kCableSounds[cableKind]);
            MarkSound(kSoundTaken);
        }
    }
}

Spool::~Spool() {
    // Both cylinders are members, so they must be unregistered before the spool's memory goes.
    RemoveCylinderCollider(&body);
    RemoveCylinderCollider(&catcher);
    gSpools.Remove(this);
    ReleaseModelInstance(spoolModel);
    ReleaseModelInstance(hookModel);
}

void Spool::Take(int32_t* outCableKind, int32_t* outHookKind, int32_t* outUses, int showMessage) {
    // Only the uses are written in this case; the caller's kinds keep their old values, so the
    // uses have to be checked first.
    if (taken) {
        // Taken once only: the second taker gets nothing.
        GAME_ASSERT_AT(false, "spool", 214);
        *outUses = 0;
        return;
    }
    *outCableKind = cableKind;
    *outHookKind = hookKind;
    const int32_t hookUses = kSpoolHookUses[hookKind];
    const int32_t cableUses = kSpoolCableUses[cableKind];
    *outUses = hookUses < cableUses ? hookUses : cableUses;
    taken = 1;
    ReleaseModelInstance(spoolModel);
    ReleaseModelInstance(hookModel);
    // Cleared so that the destructor does not release the hook model a second time.
    hookModel = nullptr;
    spoolModel = CreateModelInstance(gModelScene, kEmptyReelModelKind, 0);
    PlaceModel();
    PlaySoundEntry(kSoundTaken, this);
    if (!showMessage) return;
    // The hook's name wins when both kinds are set: hook 1 with cable 2 shows only "The Probe!".
    // With both 0 nothing is shown.
    const char* text = hookKind != 0 ? kSpoolHookNames[hookKind] : kSpoolCableNames[cableKind];
    if (hookKind != 0 || cableKind != 0) ShowPickupMessage(text);
}

void Spool::PlaceModel() {
    PlaceModelByAngles(spoolModel, position, angles);
    PlaceModelByAngles(hookModel, Vec3{position.x, position.y, position.z + 0.5f},
                       Vec3{90.0f, angles.y, angles.z}, Vec3{2.0f, 2.0f, 2.0f});
}

int Spool::AdjustCableContact(CableSegment* hit, ColliderEntry*) {
    // A cable touching a spool holds at its centre.
    if (hit) hit->hitPoint = position;
    return 1;
}
