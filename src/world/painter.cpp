/*
 * Runs the painters, posts that switch between idle and spraying a coat, and finds the spraying
 * one that a movement crosses. CreateFromRecord checks the record and fills the fields, then Init
 * builds the geometry, colliders and first switch time from them. Update compares nextSwitch with
 * gTickCount and changes spraying, coat, model and sound together. FindCrossed walks gPainters,
 * which Init and the destructor keep up to date.
 */
#include "world/painter.h"

#include "platform/core/deterministicRandom.h"
#include "platform/core/settings.h"
#include "platform/core/stream.h"
#include "platform/core/twnew.h"
#include "platform/sound/rAudio.h"
#include "platform/worldServices.h"
#include "world/collision.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/wall.h"

#include <algorithm>
#include <cstdint>

namespace {
const PooledClassRegistration kPainterPool(kPoolArenaPiece, sizeof(Painter));

constexpr float kPostHeights[3] = {1.0f, 1.65f, 3.3f};
constexpr int32_t kSoundSpray = 98;

// now + ticks, kept in the tick counter's range: times from a level file may be of any size,
// and a switch beyond the counter's end never comes.
int32_t SwitchTick(int32_t now, int64_t ticks) {
    // The sum is made in 64 bits and then clamped: 2000000000 + 1000000000 gives 2147483647
    // instead of wrapping to a negative tick that would be due at once.
    return int32_t(std::clamp<int64_t>(int64_t(now) + ticks, INT32_MIN, INT32_MAX));
}

} // namespace

IntrusiveList<ListNode> gPainters;

int32_t SprayModelKind(int32_t coat) {
    if (coat == 2 || coat == 3) return 126;
    if (coat == 4 || coat == 6) return 125;
    return 124;
}

Painter* Painter::CreateFromStream(Stream* stream) {
    return CreateFromStreamRecord(stream, &CreateFromRecord);
}

Painter* Painter::CreateFromRecord(const PainterRecord& record) {
    int32_t variant = 0;
    int32_t coatSet = 0;
    DecodeCoatSpec(record.coatSpec, &variant, &coatSet);
    // Init indexes kPostHeights by variant, so a value outside 0-2 must be refused here, before
    // anything is allocated or linked.
    if (variant < 0 || variant > 2 || coatSet == 0) return nullptr;
    auto* painter = new Painter;
    painter->position = record.position;
    painter->variant = variant;
    painter->coatSet = coatSet;
    painter->phaseOffset = record.phaseOffset;
    painter->idleTime = record.idleTime;
    painter->sprayTime = record.sprayTime;
    painter->cycles = record.cycles;
    painter->Init(record.heading);
    return painter;
}

void Painter::Init(float headingDegrees) {
    tag = FourCharTag("pain");
    // ShowModel releases whatever model holds, so it must be null before the first call.
    model = nullptr;
    gPainters.Append(this);
    angles = Vec3{0.0f, 0.0f, headingDegrees};
    Vec2FromHeading(heading, headingDegrees);
    const float postHeight = kPostHeights[variant];
    sprayCentre = Vec3{position.x, position.y, position.z + postHeight + 1.85f};
    sprayBounds.SetAroundPoint(sprayCentre, 2.13f);
    post.Set(position, 0.5f, postHeight);
    // The heading turned by 90 degrees: heading (1, 0) gives (0, 1.85), which puts the uprights on
    // either side of the spray.
    const Vec3 across{-heading.y * 1.85f, heading.x * 1.85f, 0.0f};
    upright1.Set(Vec3{position.x + across.x, position.y + across.y, postHeight}, 0.28f, 3.7f);
    upright2.Set(Vec3{position.x - across.x, position.y - across.y, postHeight}, 0.28f, 3.7f);
    // The colliders are known by the addresses of these members, so the destructor must remove the
    // same three.
    AddCylinderCollider(&post, this, 7);
    AddCylinderCollider(&upright1, this, 7);
    AddCylinderCollider(&upright2, this, 7);
    SetPhaseFlags(0x1);
    spraying = 0;
    // phaseOffset shortens the first idle spell: idleTime 300 and offset 100 switch 200 ticks from
    // now. An offset beyond idleTime gives a past tick, so the first Update acts.
    nextSwitch = SwitchTick(gTickCount, int64_t(idleTime) - phaseOffset);
    cyclesLeft = cycles;
    sprayVoice = nullptr;
    if (gPreloadOnCreate) {
        for (int32_t k = 1; k <= 7; ++k) {
            if (!(coatSet & (1 << k))) continue;
            WarmUpModels(23, k, 10);
            if (k == 6) {
                if (!gDemoLevel) MarkSound(106);
                WarmUpModels(55, 1, 1);
                WarmUpModels(55, 2, 1);
            }
            if (k == 7) {
                WarmUpModels(56, 1, 1);
                WarmUpModels(56, 2, 1);
            }
        }
        if (!gDemoLevel) MarkSound(kSoundSpray);
    }
    coat = PickCoat();
    ShowModel(kIdleModelKind);
}

Painter::~Painter() {
    if (sprayVoice) sprayVoice->Stop();
    gPainters.Remove(this);
    RemoveCylinderCollider(&post);
    RemoveCylinderCollider(&upright1);
    RemoveCylinderCollider(&upright2);
    ReleaseModelInstance(model);
}

int32_t Painter::PickCoat() const {
    int32_t coats[7] = {};
    int32_t count = 0;
    for (int32_t k = 1; k <= 7; ++k) {
        if (coatSet & (1 << k)) coats[count++] = k;
    }
    // coatSet can be non-zero with no bit in 1-7; this avoids a remainder by zero.
    if (count == 0) return 0;
    // Bit k stands for coat k: coatSet 0x4C lists coats 2, 3 and 6, and a draw of 7 gives index 1,
    // coat 3.
    return coats[DeterministicRandom(0) % uint32_t(count)];
}

void Painter::ShowModel(int32_t kind) {
    ReleaseModelInstance(model);
    model = CreateModelInstance(gModelScene, kind, variant);
    PlaceModel();
}

void Painter::Update() {
    const int32_t now = gTickCount;
    if (nextSwitch > now) return;
    if (!spraying) {
        // nextSwitch stays in the past, so this test repeats on later updates and the painter
        // remains idle. With cycles 3 it sprays three times.
        if (sprayTime == 0 || cyclesLeft < 1) return;
        if (gExtraSounds) {
            sprayVoice =
                StartPausableSound(PickSoundVariant(GetSoundEntry(kSoundSpray)), this, 1.0f, 1.0f);
        }
        spraying = 1;
        coat = PickCoat();
        ShowModel(SprayModelKind(coat));
        // Counts from now, not from the old nextSwitch, so a late update delays the later switches
        // too.
        nextSwitch = SwitchTick(now, sprayTime);
        --cyclesLeft;
        return;
    }
    // Without an idle time, a spray once started never stops.
    if (idleTime == 0) return;
    if (sprayVoice) {
        sprayVoice->Stop();
        sprayVoice = nullptr;
    }
    spraying = 0;
    ShowModel(kIdleModelKind);
    nextSwitch = SwitchTick(now, idleTime);
}

void Painter::PlaceModel() {
    PlaceModelByAngles(model, position, Vec3{angles.x, angles.y, angles.z + 90.0f});
}

int Painter::SegmentCrossesSpray(const Vec3& from, const Vec3& to) const {
    const float s1 = (from.x - sprayCentre.x) * heading.x + (from.y - sprayCentre.y) * heading.y;
    const float s2 = (to.x - sprayCentre.x) * heading.x + (to.y - sprayCentre.y) * heading.y;
    // s1 and s2 are signed distances from the spray's plane along the heading. Only strictly
    // opposite signs count, so a segment that starts or ends exactly on the plane does not cross.
    if (!((s1 > 0.0f && s2 < 0.0f) || (s1 < 0.0f && s2 > 0.0f))) return 0;
    auto inPlaneClose = [&](const Vec3& p, float along) {
        const Vec3 q{p.x - sprayCentre.x - along * heading.x,
                     p.y - sprayCentre.y - along * heading.y, p.z - sprayCentre.z};
        return Vec3Length(q) < kSprayRadius;
    };
    // Each end is projected onto the plane, and one landing within the radius is enough; the
    // crossing point itself is not computed.
    return inPlaneClose(from, s1) || inPlaneClose(to, s2) ? 1 : 0;
}

Painter* Painter::FindCrossed(const CollisionBox& bounds, const Vec3& from, const Vec3& to) {
    for (ListNode* node = gPainters.head; node; node = node->next) {
        auto* painter = static_cast<Painter*>(node);
        // The cheap box test comes first, so bounds must enclose the whole movement or a crossing
        // is missed.
        if (!painter->spraying || !BoxesOverlap(painter->sprayBounds, bounds)) continue;
        if (painter->SegmentCrossesSpray(from, to)) return painter;
    }
    return nullptr;
}

int Painter::AllowCableContact(Cable* cable, ColliderEntry* entry) {
    return AllowFixedObjectCableContact(this, cable, entry, "painter", 386);
}

void PreloadSprayerModels() {
    constexpr int kMaxModels = 24;
    ModelInstance* made[kMaxModels] = {};
    int count = 0;
    for (ListNode* node = gPainters.head; node && count < kMaxModels; node = node->next) {
        auto* painter = static_cast<Painter*>(node);
        for (int32_t k = 1; k <= 7 && count < kMaxModels; ++k) {
            if (!(painter->coatSet & (1 << k))) continue;
            made[count++] = CreateModelInstance(gModelScene, SprayModelKind(k), painter->variant);
        }
    }
    // Instances are held until all are made, then released last to first; the cap of 24 leaves out
    // further coats and painters.
    for (int i = count - 1; i >= 0; --i) ReleaseModelInstance(made[i]);
}
