/*
 * Simulates a line strung between two end records, each of which also hangs on the attachment list
 * of the object it holds. A line is created attached; a launched one is then switched to flight,
 * where it ends either by catching an object or by reeling its hook back in. Update changes the
 * rest length and handles flight, catching and death, ApplyForces turns stretch beyond that length
 * into spring pulls, and ApplyConstraints corrects the speed of the ends while the line is reeled
 * in. These steps share the length, the two world points and the attached, inFlight, retracting,
 * winding and shrinking flags. The remaining code splices two lines, records and draws them, and
 * offers free functions to callers outside the class.
 */
#include "match/cable.h"

#include "match/cableContact.h"
#include "match/harpoon.h"
#include "match/hook.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/floatMath.h"
#include "platform/core/gameAssert.h"
#include "platform/core/settings.h"
#include "platform/core/twnew.h"
#include "port/rwl/rwl.h"
#include "world/bomb.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/matchServices.h"
#include "world/modelHandle.h"
#include "world/objectTags.h"
#include "world/pillar.h"
#include "world/replayRecorder.h"
#include "world/vecOps.h"

// A cable is on this list from its constructor to its destructor, so it can be found here before
// Init has given it ends.
IntrusiveList<ListNode> gCables;

const char* const kCableNames[kCableKindCount] = {
    "", "Heavy Cable!", "Fine Line!", "Barbed Wire!", "Shrinker Line!", "Bungee Cord!"};
// Indexed by kind like the tables around it, so a new kind needs an entry in each. Init forces the
// kind into range before any lookup.
const int32_t kCableSoundByKind[kCableKindCount] = {1, 2, 3, 4, 4, 6};
const CableSpring kCableSprings[kCableKindCount] = {{5.0f, 1.0f, 800.0f}, {5.0f, 1.0f, 800.0f},
                                                    {5.0f, 1.0f, 800.0f}, {5.0f, 1.0f, 800.0f},
                                                    {5.0f, 1.0f, 800.0f}, {20.0f, 0.1f, 50.0f}};

namespace {

const PooledClassRegistration kCablePool(kPoolCableHook, sizeof(Cable));

// One twelfth of a unit per tick, which makes 5 units over 60 ticks.
constexpr float kShrinkPerTick = 0.083333336f;
// A line wound down to length 0 dies only once its ends are this close; until then it lives on and
// keeps pulling.
constexpr float kKillDistance = 0.5f;
constexpr float kBridleDamping = 1.25f;
constexpr float kBridleForceScale = 0.0033333334f;
constexpr float kMaxConstraintSpeedChange = 10.0f;
// Negative because speeds along the line count as positive when the ends move apart.
constexpr float kSplicedShrinkSpeed = -3.5f;
// Counted in passes of ApplyForces that get beyond its first check, not in ticks.
constexpr int32_t kBombDragPasses = 120;
// The square of 15, so the speed test needs no square root.
constexpr float kBombDragSpeedSquared = 225.0f;

// Accepts null, so it can guard the static_casts below without a separate check.
bool Is(const GameObject* object, uint32_t tag) {
    return object && object->tag == tag;
}

void ShowModel(ModelInstance* model) {
    if (!model) return;
    model->Show();
    if (gReplayRecorder) gReplayRecorder->RecordModelShown(model);
}

// Clearing the pointer matters: Init tests shadowModel for null to decide whether it must create
// one.
void ReleaseModel(ModelInstance*& model) {
    ReleaseRecorded(model);
    model = nullptr;
}

// The end record joins its object and points back to the cable.
void JoinObject(CableEnd& end, Cable* cable) {
    // The links are cleared before joining because the record may have been copied from an end
    // that sat on another object's list.
    end.next = nullptr;
    end.previous = nullptr;
    end.cable = cable;
    if (end.object) end.object->AddAttachment(&end);
}

void LeaveObject(CableEnd& end) {
    // Only the object's list changes here; end.object still points at the object. Callers must
    // then overwrite or null it, or a later leave would try to remove the same end again.
    if (end.object) end.object->RemoveAttachment(&end);
}

// Copies a record's contents into an end, keeping the end off every list.
void TakeRecord(CableEnd& end, const CableEnd& record) {
    end = record;
    end.next = nullptr;
    end.previous = nullptr;
}

float TickDistance(const CableEnd& a, const CableEnd& b) {
    return Vec3Distance(a.worldPoint, b.worldPoint);
}

Vec3 InertiaTimes(const Vec3& v, const Mat3& m) {
    Vec3 out;
    Vec3MultiplyMat3(out, v, m);
    return out;
}

// The effective inverse mass of a body along n at the point.
float InverseMassAlong(RigidBody* body, const Vec3& point, const Vec3& n) {
    Vec3 r = Sub(point, body->position);
    // The linear part plus the part from rotation, with r the arm from the body's centre. When the
    // point is at the centre, or n runs along r, the cross product is zero and only inverseMass is
    // left; a longer arm across n makes the point easier to move.
    return body->inverseMass +
           Dot(n, Cross(InertiaTimes(Cross(r, n), body->inverseWorldInertia), r));
}

void SetUv(port::rwl::RwlClump* clump, const int* vertices, const float* v, int count, float u) {
    // Each vertex gets the same u, while v comes from the table entry that matches it.
    for (int i = 0; i < count; ++i) port::rwl::RwlSetClumpVertexUv(clump, vertices[i], u, v[i]);
}

} // namespace

// ---- construction

Cable* Cable::Create(int32_t newKind, GameObject* newOwner, const CableEnd& newEndA,
                     const CableEnd& newEndB) {
    auto* cable = new Cable;
    cable->Init(newKind, newOwner, newEndA, newEndB);
    return cable;
}

Cable::Cable() {
    endA.cable = nullptr;
    endB.cable = nullptr;
    tag = FourCharTag("cabl");
    gCables.Append(this);
    SetPhaseFlags(kCablePhaseFlags);
}

void Cable::Init(int32_t newKind, GameObject* newOwner, const CableEnd& newEndA,
                 const CableEnd& newEndB) {
    secondModelSet = 0;
    // Kinds from kCableSecondSetOffset upwards mean the same lines drawn with the second model
    // set. The offset is taken off here, so the stored kind is always the plain one.
    if (newKind >= kCableSecondSetOffset && newKind < kCableSecondSetOffset + kCableKindCount) {
        secondModelSet = 1;
        newKind -= kCableSecondSetOffset;
    }
    // Kinds index the tables: anything else is reported and plain.
    if (newKind < 0 || newKind >= kCableKindCount) {
        AssertionFailed("cable", __LINE__);
        newKind = kCablePlain;
    }
    kind = newKind;
    stiffness = kCableSprings[kind].stiffness;
    damping = kCableSprings[kind].damping;
    scale = kCableSprings[kind].scale;
    launcher = newOwner;
    owner = newOwner;

    for (auto [end, record] : {std::pair{&endA, &newEndA}, std::pair{&endB, &newEndB}}) {
        TakeRecord(*end, *record);
        // Equal points give the first sweep no movement to cover.
        end->previousWorldPoint = end->worldPoint;
        end->flag = 0;
        end->tickStamp = gTickCount;
        // Joining comes last because it needs the object that the record brought in, and it
        // replaces the cable pointer copied with it.
        JoinObject(*end, this);
    }
    // Tells a line still held by its owner from a loose one. ApplyForces uses it to choose the
    // bridle and ApplyConstraints to recognise a spliced shrinker; Splice clears it.
    ownerIsEnd = (newOwner && (endA.object == newOwner || endB.object == newOwner)) ? 1 : 0;

    ReleaseModel(model);
    int32_t lineKind = (secondModelSet ? kCableModelSecondSet : kCableModelFirstSet) + kind;
    model = CreateModelInstance(gModelScene, lineKind, 0);
    if (!shadowModel) shadowModel = CreateModelInstance(gModelScene, kCableShadowModel, 0);
    if (gPreloadOnCreate) {
        ReleaseModelInstance(CreateModelInstance(gModelScene, lineKind, 0));
        ReleaseModelInstance(CreateModelInstance(gModelScene, kCableShadowModel, 0));
        if (!gDemoLevel) MarkSound(kCableSoundByKind[kind]);
    }
    ShowModel(model);
    ShowModel(shadowModel);

    attached = 1;
    // The rest length equals the present distance, so a new line is straight but not yet pulling.
    length = TickDistance(endA, endB);
}

Cable::~Cable() {
    // Both objects keep pointers to these ends, which are members of the cable, so the ends must
    // come off their lists before the memory goes.
    LeaveObject(endA);
    LeaveObject(endB);
    endA.object = nullptr;
    endB.object = nullptr;
    gCables.Remove(this);
    ReleaseModel(model);
    ReleaseModel(shadowModel);
}

// ---- flight, release, queries

void Cable::BeginFlight(float reach, float rate) {
    // Turns the attached line that Init leaves behind into a flying one. The length of 0 pulls
    // nothing, since ApplyForces returns during flight, and Update sets a real length when the
    // retraction starts.
    inFlight = 1;
    attached = 0;
    flightDeadline = gTickCount + kCableFlightTicks;
    retracting = 0;
    length = 0.0f;
    flightReach = reach;
    retractRate = rate;
    // The rate is kept in two units: per second for the speed correction in ApplyConstraints, per
    // tick for the length in Update. A rate of 30 becomes 0.5 per tick.
    retractRatePerTick = rate / 60.0f;
    winding = 0;
    shrinking = 0;
    GAME_ASSERT_AT(Is(endB.object, kTagHook), "cable", 847);
    PlaySoundEntry(kCableSoundByKind[kind], endA.object);
}

void Cable::Release() {
    // A line already let go this tick makes no second sound.
    if (killed) return;
    PlaySoundEntry(0, endA.object);
    Kill();
}

void Cable::Remove() {
    // Ends the line as Release does, but silently.
    Kill();
}

Rider* Cable::GetOwnerRider() {
    // Asks the launcher and not the ends, so the answer survives an end being moved to another
    // object.
    if (!Is(launcher, kTagRocket)) return nullptr;
    return static_cast<Rocket*>(launcher)->rider;
}

void Cable::SetLength(float newLength) {
    length = newLength;
}

const CollisionBox& Cable::GetBounds() {
    // Recomputed into the member on each call, so the returned reference changes with the next
    // call on the same cable.
    bounds.SetFromPoints(endA.worldPoint, endB.worldPoint);
    return bounds;
}

Hook* Cable::GetHook() {
    // Gives the hook only while the line is flying or retracting; after a catch the result is
    // null.
    if (attached || !Is(endB.object, kTagHook)) return nullptr;
    return static_cast<Hook*>(endB.object);
}

void Cable::ReattachEnd(CableEnd* end, const CableEnd& record) {
    // The pointer must be the address of one of this cable's own ends; an equal copy is refused.
    // The rest length is left alone, so moving an end far away can make the line pull at once.
    if (end != &endA && end != &endB) {
        AssertionFailed("cable", 752);
        return;
    }
    LeaveObject(*end);
    TakeRecord(*end, record);
    // The sweep starts from where the end now is, not from a point the new record never had.
    end->previousWorldPoint = end->worldPoint;
    JoinObject(*end, this);
}

// ---- catching

void Cable::Attach(const CableEnd& hit) {
    if (attached) return;
    // The hook's kind has to be read before the hook is left behind. It is kept in the mark of end
    // B, and the hit sound at the end depends on it.
    int32_t hookKind = endB.mark;
    if (Is(endB.object, kTagHook)) {
        hookKind = static_cast<Hook*>(endB.object)->kind;
    } else {
        AssertionFailed("cable", 766);
    }
    // Leaving the hook makes it kill itself.
    LeaveObject(endB);
    TakeRecord(endB, hit);
    endB.mark = hookKind;
    JoinObject(endB, this);
    // No sweep ran during the flight: the line sweeps from where it is caught, not from the
    // launch point of end A and a point end B's new record never had, which made the first
    // sweep strike whatever lay in that triangle at full swing.
    endA.previousWorldPoint = endA.worldPoint;
    endB.previousWorldPoint = endB.worldPoint;

    inFlight = 0;
    attached = 1;
    retracting = 0;
    length = TickDistance(endA, endB);
    if (kind == kCableShrinker) shrinking = 1;
    // Halving makes the line pull from the moment of the catch: caught at a distance of 30, it
    // gets a rest length of 15. A bungee keeps the full 30 and pulls only when stretched further.
    if (kind != kCableBungee) length *= 0.5f;

    if (Is(endA.object, kTagRocket)) {
        Rider* rider = static_cast<Rocket*>(endA.object)->rider;
        if (rider) rider->JostleFromCableContact(endB.object);
    }
    if (Is(endB.object, kTagRider)) static_cast<Rider*>(endB.object)->Damage(0.02f);
    // Comes after the halving, so a catch at close range still leaves some line.
    if (length < kCableMinCatchLength) length = kCableMinCatchLength;
    PlayHitSound(hookKind);
}

void Cable::AttachAt(GameObject* object, const Vec3& worldPoint) {
    if (attached) return;
    GAME_ASSERT_AT(Is(endB.object, kTagHook), "cable", 824);
    CableEnd hit;
    // The point is stored first because AttachAtWorldPoint is passed only the object and has to
    // find the point in the record.
    hit.worldPoint = worldPoint;
    hit.AttachAtWorldPoint(object);
    Attach(hit);
}

void Cable::PlayHitSound(int32_t hookKind) {
    GameObject* object = endB.object;
    if (!object) return;
    if (object->tag == kTagRider) {
        static_cast<Rider*>(object)->PlaySound(hookKind == kHookClaw ? 30 : 29);
        return;
    }
    // The fallback for whatever has no sound of its own. Arena and wall count only with the
    // matching hook: a claw in a wall still gives 99.
    int32_t entry = 99;
    if (object->tag == kTagBomb) {
        entry = static_cast<Bomb*>(object)->kind > 6 ? 104 : 103;
    } else if (object->tag == kTagArena && hookKind == kHookLawnAnchor) {
        entry = 101;
    } else if (object->tag == kTagRocket) {
        entry = 100;
    } else if (object->tag == kTagWall && hookKind == kHookSuction) {
        entry = 102;
    }
    PlaySoundEntry(entry, object);
}

// ---- splicing

Cable* Cable::Splice(Cable* first, Cable* second) {
    // Both A ends are dropped. The joined line runs from the far end of the second line, which
    // becomes the first's end A, to the first's own end B.
    LeaveObject(first->endA);
    first->endA = CableEnd{};
    LeaveObject(second->endA);
    second->endA = CableEnd{};

    CableEnd far = second->endB;
    LeaveObject(second->endB);
    TakeRecord(first->endA, far);
    JoinObject(first->endA, first);
    // With the object cleared, the second line's destructor does not take this end off a list it
    // has already left.
    second->endB.object = nullptr;

    // Lengths of 10 and 15 give one line of 25, whatever the distance between the new ends.
    first->length += second->length;
    first->ownerIsEnd = 0;
    first->taut = 0;
    first->spliceTick = gTickCount;
    // A winding second line passes on its rates, replacing those of the first; otherwise the first
    // keeps its own state.
    if (second->winding) {
        first->winding = 1;
        first->windingRate = second->windingRate;
        first->windingRatePerTick = second->windingRatePerTick;
    }
    if (second->shrinking) first->shrinking = 1;

    for (CableEnd* end : {&first->endA, &first->endB}) {
        if (Is(end->object, kTagRider)) {
            // A rider is held within half a unit of its local origin in z, and the world point has
            // to be worked out again to match.
            end->localPoint.z = FloatClamp(end->localPoint.z, -0.5f, 0.5f);
            end->object->LocalToWorld(&end->worldPoint, end->localPoint);
        }
        end->previousWorldPoint = end->worldPoint;
    }

    second->Kill();
    // A line with both ends on one object is of no use and dies. It is still returned, so the
    // caller may receive a killed cable.
    if (first->endA.object == first->endB.object) first->Kill();
    return first;
}

// ---- per tick

void Cable::Update() {
    if (killed) return;
    if (attached) {
        // Winding round pillars and the sweep come before the distance is measured, since both can
        // change the ends, and the sweep can kill the line.
        if (Is(endA.object, kTagPillar)) static_cast<Pillar*>(endA.object)->WindCable(&endA, &endB);
        if (Is(endB.object, kTagPillar)) static_cast<Pillar*>(endB.object)->WindCable(&endB, &endA);
        SweepAgainstWorld();
        if (killed) return;
    }
    Vec3 u = Sub(endB.worldPoint, endA.worldPoint);
    float d = Vec3Normalize(u);

    // The flight ends at full reach or at the deadline, and the line starts reeling in from its
    // full reach. With a reach of 30 and 0.5 per tick, starting in this same tick, it runs out on
    // the 60th.
    if (inFlight && (d >= flightReach || gTickCount >= flightDeadline)) {
        inFlight = 0;
        retracting = 1;
        length = flightReach;
    }
    if (shrinking) length -= kShrinkPerTick;
    if (retracting) length -= retractRatePerTick;
    if (winding) length -= windingRatePerTick;

    if (!retracting) {
        // An attached line cannot go below zero, and while its ends are still apart it stays at
        // zero and goes on pulling them together.
        if (attached && length <= 0.0f) {
            length = 0.0f;
            if (d <= kKillDistance) {
                Kill();
                return;
            }
        }
    } else if (length <= 0.0f) {
        Kill();
        // A retracting line that runs out takes its hook with it.
        if (endB.object) endB.object->Kill();
        return;
    }

    // Covers retraction as well as flight, so a hook on its way back can still catch something;
    // Attach then stops the retraction.
    if (!attached) {
        CableSegment record;
        if (FindFlightHit(&record, endA.worldPoint, u, d) && record.hitObject) {
            CableEnd hit;
            hit.worldPoint = record.hitPoint;
            hit.AttachAtWorldPoint(record.hitObject);
            Attach(hit);
        }
    }
}

void Cable::ApplyBridle(GameObject* rocketObject, const Vec3& anchor, const Vec3& anchorVelocity,
                        GameObject* anchorObject) {
    RigidBody* body = rocketObject->AsRigidBody();
    float mass = body ? body->mass : 0.0f;
    Vec3 right;
    rocketObject->GetRightAxis(&right);
    Vec3 offset = Sub(anchor, rocketObject->position);
    // Picks the side of the rocket that faces the anchor, looking at x and y only. The two held
    // points are then one unit forward and one back along the local y axis on that side, so an
    // uneven pull can turn the rocket.
    float s = Dot2(offset.x, offset.y, right.x, right.y) > 0.0f ? 1.0f : -1.0f;
    taut = 0;
    tensionForce = Vec3{};
    for (float side : {1.0f, -1.0f}) {
        Vec3 local = MakeVec3(s, side, 0.0f);
        Vec3 w;
        rocketObject->LocalToWorld(&w, local);
        Vec3 v;
        rocketObject->GetPointVelocity(&v, w);
        Vec3 e = Sub(w, anchor);
        float dist = Vec3Length(e);
        if (dist < length) continue;
        // A length-0 line whose point meets the anchor has no direction: no force.
        if (!(dist > 0.0f)) continue;
        float closing = Dot(Sub(v, anchorVelocity), e);
        // Since e is not normalised, closing / dist is the speed along the line, and the last
        // division makes up for scaling e below. With stiffness 5, length 10, dist 12 and no
        // movement, f is -10 / 12, and times e that is a pull of 10 towards the anchor, before
        // mass and scale. Points moving away raise the pull.
        float f = -((dist - length) * stiffness + damping * kBridleDamping * closing / dist) / dist;
        float k = f * mass * kBridleForceScale * scale;
        Vec3 force = Scale(e, k);
        rocketObject->ApplyForceAtPoint(force, w);
        tensionForce = Add(tensionForce, force);
        taut = 1;
        // The anchor's object takes the opposite force, once for each taut point.
        if (anchorObject) anchorObject->ApplyForceAtPoint(Scale(force, -1.0f), anchor);
    }
}

void Cable::ApplyForces(int) {
    if (killed || retracting || inFlight) return;
    ++bombSoundCounter;
    GameObject* a = endA.object;
    GameObject* b = endB.object;
    if (!a || !b) return;

    // A turret's line holds the rocket by the bridle whatever the owner, with the rocket at end B.
    if (Is(a, kTagTurret) && Is(b, kTagRocket)) {
        ApplyBridle(b, endA.worldPoint, endA.worldVelocity, a);
        return;
    }
    // Two immovable ends (a turret's line on a post) pull nothing.
    if (!a->AsRigidBody() && !b->AsRigidBody()) {
        taut = 0;
        return;
    }
    // The owner's own line on something immovable steers the rocket by the bridle, and only if the
    // rocket says this cable is the one to do so.
    if (ownerIsEnd && !b->AsRigidBody()) {
        if (Is(a, kTagRocket)) {
            if (!static_cast<Rocket*>(a)->CableDrivesBridle(this)) return;
            ApplyBridle(a, endB.worldPoint, endB.worldVelocity, b);
            return;
        }
        AssertionFailed("cable", 523);
    }

    direction = Sub(endA.worldPoint, endB.worldPoint);
    distance = Vec3Length(direction);
    if (distance <= length) {
        taut = 0;
        return;
    }
    direction = Scale(direction, 1.0f / distance);
    relativeVelocity = Sub(endA.worldVelocity, endB.worldVelocity);
    closingSpeed = Dot(relativeVelocity, direction);
    // Negative tension draws the ends together, as direction points from B to A. With stiffness 5,
    // damping 1 and scale 800, a stretch of 0.5 at rest gives -2000. Ends approaching at 4 give
    // -(2.5 - 4) * 800 = 1200, so damping can turn the pull into a push.
    tension = -((distance - length) * stiffness + damping * closingSpeed) * scale;

    for (GameObject* object : {a, b}) {
        RigidBody* body = object->AsRigidBody();
        if (!body || !(body->mass > 0.0f)) continue;
        // The limit grows with mass and is applied for each body in turn, so the lighter one
        // decides. Bodies without mass are passed over, which also avoids the division by zero.
        float limit = kCableTensionLimitPerMass * body->mass;
        if (FloatAbs(tension) / body->mass > kCableTensionLimitPerMass) {
            tension = tension < 0.0f ? -limit : limit;
        }
    }
    tensionForce = Scale(direction, tension);
    Vec3 reversed = Scale(tensionForce, -1.0f);

    // A rider held by this attachment alone decides in TakeCableTension whether the force reaches
    // its body. With such a rider at one end, the object at the other end gets no force unless it
    // is one too. Riders with more attachments are pulled like any other object.
    bool riderA = a->tag == kTagRider && a->attachmentCount == 1;
    bool riderB = b->tag == kTagRider && b->attachmentCount == 1;
    if (riderA || riderB) {
        if (riderA) {
            // A line between such a rider and debris breaks instead of pulling.
            if (b->tag == kTagDebris) {
                PlaySoundEntry(0, a);
                Kill();
                return;
            }
            if (static_cast<Rider*>(a)->TakeCableTension(tensionForce)) {
                a->ApplyForceAtPoint(tensionForce, endA.worldPoint);
            }
        }
        if (riderB) {
            if (a->tag == kTagDebris) {
                PlaySoundEntry(0, a);
                Kill();
                return;
            }
            if (static_cast<Rider*>(b)->TakeCableTension(reversed)) {
                b->ApplyForceAtPoint(reversed, endB.worldPoint);
            }
        }
    } else {
        a->ApplyForceAtPoint(tensionForce, endA.worldPoint);
        b->ApplyForceAtPoint(reversed, endB.worldPoint);
    }
    taut = 1;

    if (b->tag == kTagBomb && bombSoundCounter > kBombDragPasses &&
        relativeVelocity.x * relativeVelocity.x + relativeVelocity.y * relativeVelocity.y >
            kBombDragSpeedSquared) {
        // The count restarts even when the extra sounds are off. Speed here is that of the two
        // ends against each other in x and y, not the bomb's own.
        bombSoundCounter = 0;
        if (gExtraSounds) PlaySoundEntry(7, b);
    }
}

void Cable::ApplyConstraints() {
    if (killed) return;
    // A shrinker still held by its owner is pulled by the spring alone; only a spliced one also
    // gets a closing speed.
    bool splicedShrinker = shrinking && !ownerIsEnd;
    if (!retracting && !winding && !splicedShrinker) return;
    RigidBody* bodyA = endA.object ? endA.object->AsRigidBody() : nullptr;
    RigidBody* bodyB = endB.object ? endB.object->AsRigidBody() : nullptr;
    if (!bodyA && !bodyB) return;
    Vec3 n = Sub(endA.worldPoint, endB.worldPoint);
    float d = Vec3Normalize(n);
    // A slack line corrects nothing, and ends that coincide have no direction to push along.
    if (d < length || !(d > 0.0f)) return;
    float v = Dot(n, Sub(endA.worldVelocity, endB.worldVelocity));
    float target = splicedShrinker ? kSplicedShrinkSpeed : 0.0f;
    // The causes add up: a spliced shrinker that is also winding at 4 aims for -3.5 - 4 = -7.5.
    if (retracting) target -= retractRate;
    if (winding) target -= windingRate;
    // The change is capped in each pass, so a large gap closes over several. Ends parting at 1
    // with a target of -4 need -5, which fits within the limit of 10.
    float dv = FloatClamp(target - v, -kMaxConstraintSpeedChange, kMaxConstraintSpeedChange);
    if (dv == 0.0f) return;
    float kA = bodyA ? InverseMassAlong(bodyA, endA.worldPoint, n) : 0.0f;
    float kB = bodyB ? InverseMassAlong(bodyB, endB.worldPoint, n) : 0.0f;
    if (!(kA + kB > 0.0f)) return;
    // An impulse j changes the speed along n by j * (kA + kB), so this division gives exactly the
    // wanted change. An immovable end adds 0, and the other takes the whole correction.
    float j = dv / (kA + kB);
    if (bodyA) bodyA->ApplyImpulseAtPoint(Scale(n, j), endA.worldPoint);
    if (bodyB) bodyB->ApplyImpulseAtPoint(Scale(n, -j), endB.worldPoint);
}

// ---- replay and models

void Cable::RecordFrame() {
    ReplayRecorder* recorder = gReplayRecorder;
    if (!recorder || !recorder->recording || recorder->playing || !recorder->recordParity) return;
    // PlayBackCableFrame reads the fields after this word in the same order, so the two must
    // change together.
    recorder->WriteWord(kCableFrameRecord);
    recorder->WriteWord(ModelInstanceHandle(model));
    recorder->WriteVector(endA.worldPoint);
    recorder->WriteVector(endB.worldPoint);
    recorder->WriteWord(ModelInstanceHandle(shadowModel));
}

void PlayBackCableFrame(ReplayRecorder* recorder) {
    ModelInstance* model = ResolveModelInstanceHandle(recorder->ReadWord());
    Vec3 a = recorder->ReadVector();
    Vec3 b = recorder->ReadVector();
    ModelInstance* shadow = ResolveModelInstanceHandle(recorder->ReadWord());
    if (shadow) shadow->Show();
    int32_t lineKind = -1;
    if (model) {
        // The kind is not in the record, so it is recovered from the model number, which relies on
        // the second set being numbered above the first.
        lineKind = model->kind - (model->kind >= kCableModelSecondSet ? kCableModelSecondSet
                                                                      : kCableModelFirstSet);
    }
    PlaceCableModels(model, shadow, lineKind, a, b);
}

void PlaceCableModels(ModelInstance* model, ModelInstance* shadow, int32_t lineKind, const Vec3& a,
                      const Vec3& b) {
    Vec3 d = Sub(b, a);
    float lineLength = Vec3Length(d);
    float flat = FloatSqrt(d.x * d.x + d.y * d.y);
    // Heading 0 lies along +y. For d = (3, 0, 4) the length is 5, flat is 3, the heading is -90
    // degrees and the elevation about 53.
    float heading = Atan2Degrees(-d.x, d.y);
    float elevation = Atan2Degrees(d.z, flat);
    if (model) {
        model->transformMode = 0;
        model->scale = MakeVec3(1.0f, lineLength, 1.0f);
        model->angles = MakeVec3(elevation, 0.0f, heading);
        model->position = a;
        model->sortPoints[0] = a;
        model->sortPoints[1] = b;
    }
    // The shadow lies just above z = 0 and takes the flat length, so a steep line casts a short
    // one.
    PlaceModelByAngles(shadow, MakeVec3(a.x, a.y, 0.02f), MakeVec3(0.0f, 0.0f, heading),
                       MakeVec3(1.0f, flat, 1.0f));
    if (!model || (lineKind != kCableBarbed && lineKind != kCableBungee)) return;
    // The texture repeats along the line: one repeat per unit, at most 32.
    // A model too far away (or not loaded) has no clump to draw: nothing to texture. (A box
    // here would come up on every frame.)
    port::rwl::RwlClump* clump = model->ChooseDetailClump();
    if (!clump) return;
    // A line of 10 gets a u of 11; from 31 upwards the value stays at 32 and the texture stretches
    // instead.
    float u = FloatMin(lineLength + 1.0f, 32.0f);
    if (lineKind == kCableBarbed) {
        SetUv(clump, kBarbedWireUvVertices, kBarbedWireUvV, kBarbedWireUvVertexCount, u);
    } else {
        SetUv(clump, kBungeeUvVertices, kBungeeUvV, kBungeeUvVertexCount, u);
    }
}

void Cable::PlaceModel() {
    if (killed) return;
    PlaceCableModels(model, shadowModel, kind, endA.worldPoint, endB.worldPoint);
}

// ---- what the world core asks of cables

void GetCableEnd(Cable* cable, int index, GameObject** object, Vec3* worldPoint) {
    // Any index other than 0 means end B. Unlike the functions further down, this one needs a
    // cable that is not null.
    const CableEnd& end = index == 0 ? cable->endA : cable->endB;
    *object = end.object;
    *worldPoint = end.worldPoint;
}

const Vec3& GetCableContactPoint(Cable* cable) {
    return cable->contactPoint;
}

GameObject* CableObject(Cable* cable) {
    return cable;
}

Cable* CreateCable(int32_t newKind, GameObject* newOwner, const CableEnd& newEndA,
                   const CableEnd& newEndB) {
    return Cable::Create(newKind, newOwner, newEndA, newEndB);
}

void ReleaseCable(Cable* cable) {
    if (cable) cable->Release();
}

void RemoveCable(Cable* cable) {
    if (cable) cable->Remove();
}

Rider* GetCableOwnerRider(Cable* cable) {
    return cable ? cable->GetOwnerRider() : nullptr;
}

int IsCableHeldByOwner(Cable* cable) {
    return cable ? cable->ownerIsEnd : 0;
}

int32_t GetCableKind(Cable* cable) {
    return cable ? cable->kind : 0;
}

GameObject* GetCableLauncher(Cable* cable) {
    return cable ? cable->launcher : nullptr;
}

void SetCableOwnerObject(Cable* cable, GameObject* newOwner) {
    if (!cable) return;
    // ownerIsEnd is not worked out again, so the choice of bridle stays as it was.
    cable->owner = newOwner;
    cable->launcher = newOwner;
}

void StartCableWinding(Cable* cable) {
    if (!cable) return;
    cable->winding = 1;
    // Both units are set together: the first drives the impulses in ApplyConstraints, the second
    // shortens the length in Update.
    cable->windingRate = 4.0f;
    cable->windingRatePerTick = 4.0f / 60.0f;
}

void DeleteHooksAndCables() {
    for (IntrusiveList<ListNode>* list : {&gHooks, &gCables}) {
        for (ListNode* node = list->head; node;) {
            // The next node is fetched first, because deleting a node frees its link, and a
            // cable's destructor also takes it off the list.
            ListNode* next = node->next;
            delete node;
            node = next;
        }
    }
}
