/*
 * Builds the gates of a level from stream records and tells when a movement or a cable passes one.
 * Creation makes the pillars and any cables first; Init then derives the gate's line and box from
 * the pillars and puts the gate on gGates. The crossing test and the lookup by number walk that
 * list until the destructor takes the gate off. A single-pillar gate is never crossed; it is
 * passed when a rider attaches a held cable to it.
 */
#include "world/gate.h"

#include "platform/core/stream.h"
#include "platform/core/twnew.h"
#include "world/cableEnd.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/matchServices.h"
#include "world/pillar.h"

#include <bit>

namespace {
// Gates share the exact-size pool of the arena pieces.
const PooledClassRegistration kGatePool(kPoolArenaPiece, sizeof(Gate));
} // namespace

IntrusiveList<ListNode> gGates;

const float kGateCableHeights[3] = {1.25f, 2.25f, 3.33f};

namespace {

constexpr int32_t kBannerModelKind = 2;
constexpr int32_t kStripModelKind = 3;

// Sign of a float read from its bits: -0.0 and +0.0 both count as 0.
int SignOf(float value) {
    int32_t bits = std::bit_cast<int32_t>(value);
    // Masking off the sign bit makes -0.0 (0x80000000) equal to 0; after that the integer's sign
    // is the float's sign.
    if ((bits & 0x7FFFFFFF) == 0) return 0;
    return bits < 0 ? -1 : 1;
}

} // namespace

Gate* Gate::CreateFromStream(Stream* stream) {
    return CreateFromStreamRecord(stream, &CreateFromRecord);
}

Gate* Gate::CreateFromRecord(const GateRecord& record) {
    // Refused records end here, before anything is allocated.
    if (record.refused) return nullptr;
    auto* gate = new Gate;
    gate->position = record.position;
    gate->angles.z = record.heading;
    gate->number = record.number;
    gate->type = record.type;
    float headingA = record.heading;
    float headingB = record.heading;
    if (record.type == kGateTypeTurnedPillars) {
        // The pillars turn a quarter either way from the heading, without wrapping: 30 degrees
        // gives -60 and 120.
        headingA = record.heading - 90.0f;
        headingB = record.heading + 90.0f;
    }
    gate->pillarA = Pillar::CreateFromRecord(record.pillarA, headingA);
    if (gate->pillarA) gate->pillarA->owner = gate;
    if (record.HasPillarB()) {
        gate->pillarB = Pillar::CreateFromRecord(record.pillarB, headingB);
        if (gate->pillarB) gate->pillarB->owner = gate;
    }
    if (record.type == kGateTypeCables && gate->pillarA && gate->pillarB) {
        for (int i = 0; i < 3; ++i) {
            gate->cableKinds[i] = record.cableKinds[i];
            // A negative kind leaves its slot empty without moving the others: kinds 2, -1, 0 give
            // cables at heights 1.25 and 3.33 only.
            if (record.cableKinds[i] < 0) continue;
            CableEnd endA;
            endA.localPoint = Vec3{0.0f, 0.0f, kGateCableHeights[i]};
            endA.AttachAtLocalPoint(gate->pillarA);
            CableEnd endB;
            endB.localPoint = Vec3{0.0f, 0.0f, kGateCableHeights[i]};
            endB.AttachAtLocalPoint(gate->pillarB);
            gate->cables[i] = CreateCable(record.cableKinds[i], nullptr, endA, endB);
            if (gate->cables[i]) SetCableOwnerObject(gate->cables[i], gate);
        }
    }
    // Must come after the pillars are made, since Init reads their positions, height and radius.
    gate->Init();
    return gate;
}

void Gate::Init() {
    tag = FourCharTag("gate");
    highlighted = 0;
    if (pillarA) pointA = pillarA->position;
    distanceA = Vec3Distance(pointA, position);
    if (pillarB) {
        pointB = pillarB->position;
        distanceB = Vec3Distance(pointB, position);
    } else {
        // With one pillar both ends coincide, so the direction below comes out as zero.
        pointB = pointA;
        distanceB = distanceA;
    }
    // A gate whose pillars stand on its position has no line: no direction rather than NaN.
    float span = distanceA + distanceB;
    if (span > 0.0f) {
        // This has unit length when the gate's position lies on the segment between the pillars,
        // as the two distances then add up to the gap. Pillars at x 0 and 10 with the gate at 5
        // give 10 / (5 + 5) = 1.
        direction = Vec2{(pointB.x - pointA.x) / span, (pointB.y - pointA.y) / span};
    } else {
        direction = Vec2{0.0f, 0.0f};
    }
    bounds.SetFromPoints(pointA, pointB);
    bounds.minZ = 0.0f;
    // The box is open upwards, so a high jump is not ruled out by the overlap test.
    bounds.maxZ = 9999999.0f;
    if (type == kGateTypeBanner && pillarA) {
        const float h = pillarA->height;
        const float r = pillarA->radius;
        // For a pillar of height 10 and radius 0.5 the banner spans 4.5 to 6.5, and the strip
        // below gets 0 to 1.0.
        bannerModel = BuildWallModel(kBannerModelKind, pointA.x, pointA.y, 0.45f * h, pointB.x,
                                     pointB.y, 0.65f * h);
        stripModel =
            BuildWallModel(kStripModelKind, pointA.x, pointA.y, 0.0f, pointB.x, pointB.y, 2.0f * r);
    }
    // Appended only once line and box are set, because FindCrossed reads both from every gate it
    // visits.
    gGates.Append(this);
    if (gPreloadOnCreate && !gDemoLevel) {
        MarkSound(23);
        MarkSound(24);
    }
}

Gate::~Gate() {
    gGates.Remove(this);
    ReleaseModelInstance(bannerModel);
    ReleaseModelInstance(stripModel);
}

int Gate::SegmentCrosses(const Vec3& from, const Vec3& to) const {
    if (type == kGateTypeSinglePillar) return 0;
    Vec2 u{from.x - pointA.x, from.y - pointA.y};
    if (u.x * direction.x + u.y * direction.y < 0.0f) return 0;
    // The direction turned by a right angle, so the dot products give signed distances from the
    // gate's line. With pointA at the origin and direction (1, 0), going from y 2 to y -1 gives -2
    // and 1: opposite signs, a crossing.
    Vec2 n{direction.y, -direction.x};
    float s1 = u.x * n.x + u.y * n.y;
    Vec2 v{to.x - pointA.x, to.y - pointA.y};
    if (v.x * direction.x + v.y * direction.y > distanceA + distanceB) return 0;
    float s2 = v.x * n.x + v.y * n.y;
    int a = SignOf(s1);
    int b = SignOf(s2);
    // Starting on the line and leaving it counts, to either side; ending on it does not. A path
    // that stops exactly on the line is therefore counted by the next step, not twice.
    if (a >= 0 && b < 0) return 1;
    if (a <= 0 && b > 0) return 1;
    return 0;
}

// The sweep box must cover the whole path, since gates outside it are skipped untested. When
// several gates are crossed, the first in the list is returned.
Gate* Gate::FindCrossed(const CollisionBox& sweep, const Vec3& from, const Vec3& to) {
    for (ListNode* node = gGates.head; node; node = node->next) {
        auto* gate = static_cast<Gate*>(node);
        if (!BoxesOverlap(gate->bounds, sweep)) continue;
        if (gate->SegmentCrosses(from, to)) return gate;
    }
    return nullptr;
}

Gate* Gate::FindByNumber(int32_t wanted) {
    for (ListNode* node = gGates.head; node; node = node->next) {
        auto* gate = static_cast<Gate*>(node);
        if (gate->number == wanted) return gate;
    }
    return nullptr;
}

// The midpoint of the two ends, which need not be the gate's position; with one pillar it is that
// pillar's point.
void Gate::GetCentre(Vec3* out) const {
    *out = Vec3{(pointA.x + pointB.x) * 0.5f, (pointA.y + pointB.y) * 0.5f,
                (pointA.z + pointB.z) * 0.5f};
}

void Gate::SetHighlight(int32_t on) {
    // Only off to off is skipped; switching on a gate that is already lit calls SetLit again.
    if (highlighted == 0 && on == 0) {
        highlighted = on;
        return;
    }
    if (pillarA) pillarA->SetLit(on != 0);
    if (pillarB) pillarB->SetLit(on != 0);
    highlighted = on;
}

void Gate::OnCableAttached(CableEnd* end) {
    if (type != kGateTypeSinglePillar || !end || !end->cable) return;
    // The cable must still be held by its owner and that owner must be a rider; otherwise
    // attaching it passes nothing.
    if (!IsCableHeldByOwner(end->cable)) return;
    if (Rider* rider = GetCableOwnerRider(end->cable)) RiderPassGate(rider, this);
}
