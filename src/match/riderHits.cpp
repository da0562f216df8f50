// How a rider reacts when something touches it: contacts of its own collision pass and of
// other objects', blows to its rocket, the rocket's explosion, cables (hooked, pulled,
// struck, strung across its way), health with being down and out, and the local player's
// buffeting.
#include "match/rider.h"

#include "match/cable.h"
#include "match/combatScore.h"
#include "match/frontServices.h"
#include "match/playState.h"
#include "match/rocket.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/floatMath.h"
#include "platform/input/forceFeedback.h"
#include "world/bomb.h"
#include "world/cableEnd.h"
#include "world/collision.h"
#include "world/controller.h"
#include "world/frameLoop.h"
#include "world/marker.h"
#include "world/objectTags.h"
#include "world/vecOps.h"

namespace {

// This is a limit on impulse per unit of mass, which is the change of speed a contact may cause.
// LimitContactImpulse scales larger blows down to it.
constexpr float kMaxImpulseRatio = 100.0f;
// TakeCableTension adds to strain on each pull it processes, and only a total above this limit
// gives the cable a chance to break.
constexpr float kStrainLimit = 25000.0f;

uint32_t TagOf(GameObject* object) {
    // A contact without an object counts as the arena, so callers can compare tags without a null
    // test of their own.
    return object ? object->tag : kTagArena;
}

// A world direction in the rider's frame: x to the right, y forward.
Vec3 InRiderFrame(RigidBody* body, const Vec3& direction) {
    // The dot products with the three unit axes turn the vector into right, forward and up parts.
    // The same projection serves impulses and offsets between positions.
    Vec3 right, forward, up;
    body->GetRightAxis(&right);
    body->GetForwardAxis(&forward);
    body->GetUpAxis(&up);
    return MakeVec3(Dot(direction, right), Dot(direction, forward), Dot(direction, up));
}

// The line scoring for the rider that launched the cable (none for turrets and tethers).
void ScoreLine(Cable* cable, Rider* victim, int32_t base) {
    // A cable without an owning rider scores nothing, so callers need not check for one.
    if (Rider* scorer = cable->GetOwnerRider()) {
        RecordLineScore(scorer, victim, cable->ownerIsEnd, base);
    }
}

// A cable's blow that threw the rider off, of strength q: the line scores, and a barbed cable
// wounds as well.
void ScoreCableBlow(Cable* cable, Rider* victim, float q) {
    // Both callers have already charged q / 300 to health, so the extra half for kind 3 makes one
    // and a half times the plain loss. At q = 60 that is 0.2 + 0.1 = 0.3.
    ScoreLine(cable, victim, 500);
    if (cable->kind == 3) {
        victim->Damage(q / 300.0f * 0.5f);
        victim->PlaySound(kVoiceStruckByBarbed);
    } else {
        victim->PlaySound(kVoiceStruckByCable);
    }
}

// The square root makes this the true length, so a zero vector gives 0 and callers that divide by
// it must test first.
float LengthOf(const Vec3& v) {
    return FloatSqrt(Dot(v, v));
}

} // namespace

// ---- buffeting

void Rider::BuffetFixed(float strength, float seconds) {
    // Only the local player's rider may shake the device, and without a device the call does
    // nothing.
    if (playerKind != kPlayerKindLocal || !gForceFeedback) return;
    // A rider that is down and flailing lifelessly no longer passes blows on to the player.
    if (down && currentAnimation == kAnimFlailDead) return;
    gForceFeedback->StartBuffeting(strength, seconds);
}

// The strength follows the impulse per mass. A ratio of 2 gives r = 0.2 and strength 0.3 for half
// a second; the clamp keeps this range between 0.15 and 0.5, and a ratio above 20 gets the long,
// strong shake.
void Rider::Buffet(float j) {
    float r = j / mass * 0.1f;
    // A zero impulse gets its own short, medium shake, so this test has to come before the range
    // test, which would otherwise give it the weakest one.
    if (j == 0.0f) {
        BuffetFixed(0.5f, 0.33f);
    } else if (r <= 2.0f) {
        BuffetFixed(FloatClamp(1.5f * r, 0.15f, 0.5f), 0.5f);
    } else {
        BuffetFixed(0.75f, 1.25f);
    }
}

// ---- contacts

void Rider::LimitContactImpulse(ContactRecord* contact, Vec3* linear, Vec3* angular, int second) {
    *linear = second ? contact->secondLinear : contact->firstLinear;
    *angular = second ? contact->secondAngular : contact->firstAngular;
    // Linear and angular parts shrink by the same factor, so the blow keeps its direction and its
    // balance of push and spin. A ratio of 400 gives f = 0.25; the magnitude in the record itself
    // is left unscaled.
    float q = contact->impulseMagnitude / mass;
    if (q > kMaxImpulseRatio) {
        float f = kMaxImpulseRatio / q;
        *linear = Scale(*linear, f);
        *angular = Scale(*angular, f);
    }
}

void Rider::ApplyContactImpulse(const Vec3& linear, const Vec3& angular) {
    ApplyImpulse(linear, angular);
    // The bounds are refreshed after the move because the impulse has changed where the rider ends
    // up in this step.
    MoveFromSaved(1.0f / 60.0f);
    UpdateBounds();
}

// Handles a contact in which this rider is the first party, so it uses the record's first impulse
// pair. OnHitBy is the counterpart for being struck and uses the second pair.
void Rider::HandleContact(ContactRecord* contact) {
    GameObject* other = contact->other;
    uint32_t otherTag = TagOf(other);
    float q = contact->impulseMagnitude / mass;
    Vec3 linear, angular;
    LimitContactImpulse(contact, &linear, &angular, 0);
    int onFoot = state == kRiderOnFoot || state == kRiderJumping;

    if (otherTag == kTagArena && q > 1.2f && !onFoot) PlaySound(kVoiceKnockedDown);
    // On foot this path costs no health and never throws the rider: arena contacts end here, an
    // empty rocket is mounted at any force, and a cable only pushes. Anything else gets the
    // contact through its own OnHitBy with the rider as striker.
    if (onFoot) {
        if (otherTag == kTagArena || !other) return;
        if (otherTag == kTagRocket && !static_cast<Rocket*>(other)->rider) {
            Mount(static_cast<Rocket*>(other));
            return;
        }
        if (otherTag == kTagCable) {
            Buffet(contact->impulseMagnitude);
            ApplyContactImpulse(linear, angular);
            return;
        }
        other->OnHitBy(this, contact);
        return;
    }

    // The dive animation spares the rider's health. This must stay ahead of the switch to flailing
    // below, so that the contact which ends the dive is still free of charge.
    if (currentAnimation != kAnimDive) Damage(q / 300.0f);
    // A tumbling rider is already off, so the contact can change the animation but must not start
    // another fall.
    if (state == kRiderTumbling) {
        if (currentAnimation == kAnimDive && otherTag != kTagArena) {
            PlayAnimation(kAnimFlail, 1.0f);
        }
    } else if (q > 0.8f) {
        if (otherTag == kTagCable) {
            auto* cable = static_cast<Cable*>(other);
            FallOff(kFallStruckByCable, cable);
            ScoreCableBlow(cable, this, q);
        } else if (!hidden || otherTag != kTagRider || gGameMode != kModeWar) {
            FallOff(kFallKnockedDown, nullptr);
        }
    }
    // A tumbling rider and one that was just thrown both get here, so each is shaken and pushed by
    // the contact.
    Buffet(contact->impulseMagnitude);
    ApplyContactImpulse(linear, angular);
}

void Rider::EndJerk() {
    if (currentAnimation != kAnimJerkLoop && currentAnimation != kAnimJerk) return;
    // The remembered animation may be missing or itself a jerk, which would leave the rider
    // jerking with no cable. In that case the choice falls to flailing, lifeless when health is
    // zero.
    int32_t back = animationBeforeJerk;
    if (back == kAnimNone || back == kAnimJerkLoop || back == kAnimJerk) {
        back = health > 0.0f ? kAnimFlail : kAnimFlailDead;
    }
    PlayAnimation(back, 1.0f);
}

// Health is charged first and whatever the state, so a blow too weak to knock the rider down still
// hurts. The branches then either return or reach the shared fall at the end.
void Rider::OnHitBy(GameObject* striker, ContactRecord* contact) {
    uint32_t strikerTag = TagOf(striker);
    float q = contact->impulseMagnitude / mass;
    Vec3 linear, angular;
    LimitContactImpulse(contact, &linear, &angular, 1);

    // A solid striker breaks off the jerking on a cable and restarts the drag count; other riders
    // and cables leave both running.
    if (state == kRiderTumbling && strikerTag != kTagRider && strikerTag != kTagCable) {
        PlaySound(kVoiceStrongJostle);
        EndJerk();
        dragTicks = 0;
    }
    Damage(q / 300.0f);
    if (strikerTag == kTagRocket) PlaySound(q <= 4.0f ? kVoiceLightKnock : kVoiceStruckByRocket);

    if (state != kRiderRiding && state != kRiderJostling) {
        if (state == kRiderOnFoot || state == kRiderJumping) {
            // Standing riders shrug off blows below 2, though the damage above has already been
            // taken.
            if (q < 2.0f) return;
            if (strikerTag == kTagRocket) {
                auto* struck = static_cast<Rocket*>(striker);
                // An empty rocket arriving with a ratio from 2 up to 6 is mounted instead of
                // knocking the rider over. At 6 or more it strikes like any other object, but no
                // one scores because it has no rider.
                if (!struck->rider && q < 6.0f) {
                    Mount(struck);
                    return;
                }
                if (struck->rider) RecordRamScore(struck->rider, this, 500);
                PlaySound(kVoiceStruckByRocket);
                if (gGameMode == kModeBall) goalMark = 1;
            } else if (strikerTag == kTagCable) {
                auto* cable = static_cast<Cable*>(striker);
                ScoreLine(cable, this, 100);
            } else if (strikerTag == kTagBomb) {
                RecordBlastScore(static_cast<Bomb*>(striker), this, 500);
                PlaySound(kVoiceStruckByBomb);
            }
        } else if (state == kRiderTumbling && strikerTag == kTagBomb) {
            RecordBlastScore(static_cast<Bomb*>(striker), this, 500);
        }
    } else {
        // A cable unseats a mounted rider at any strength, so it is handled before the threshold.
        // It returns early and the contact's impulse is not applied.
        if (strikerTag == kTagCable) {
            auto* cable = static_cast<Cable*>(striker);
            FallOff(kFallStruckByCable, cable);
            Buffet(contact->impulseMagnitude);
            ScoreCableBlow(cable, this, q);
            return;
        }
        // Blows of 1 or less leave the rider in the saddle. Written as a negation, the test also
        // turns away a ratio that is not a number.
        if (!(q > 1.0f)) return;
        if (hidden && !(strikerTag == kTagRider && gGameMode == kModeWar)) return;
        if (strikerTag == kTagRocket) {
            if (Rider* scorer = static_cast<Rocket*>(striker)->rider)
                RecordRamScore(scorer, this, 1000);
            if (gGameMode == kModeBall) goalMark = 1;
            PlaySound(kVoiceStruckByRocket);
        } else if (strikerTag == kTagWall) {
            PlaySound(kVoiceHitWall);
        } else if (strikerTag == kTagBomb) {
            RecordBlastScore(static_cast<Bomb*>(striker), this, 1000);
        }
    }
    FallOff(kFallKnockedDown, nullptr);
    Buffet(contact->impulseMagnitude);
    ApplyContactImpulse(linear, angular);
}

// ---- blows to the rocket

void Rider::JostleFromImpact(ContactRecord* contact, uint32_t strikerTag) {
    if (state != kRiderRiding && state != kRiderJostling) return;
    float q = contact->impulseMagnitude / mass;
    // During a jostle only an equal or stronger blow may restart it. When riding, the old record
    // is ignored and simply replaced.
    if (state == kRiderJostling && q < strongestJostle) return;
    strongestJostle = q;
    Vec3 hit = InRiderFrame(this, contact->firstLinear);
    int32_t kind;
    int32_t sound;
    if (q < 160.0f) {
        // Below 160 only the sideways sign of the push matters; a push with no sideways part
        // counts as right.
        kind = hit.x <= 0.0f ? kJostleRight : kJostleLeft;
        // The random number is drawn only for a wall, because the tag is tested first. Swapping
        // the two tests would change how many numbers are drawn.
        if (strikerTag == kTagWall && (DeterministicRandom(0) & 1)) {
            PlaySound(kVoiceHitWall);
            Jostle(kind);
            return;
        }
        sound = kVoiceLightKnock;
    } else {
        float absY = FloatAbs(hit.y);
        float absX2 = FloatAbs(2.0f * hit.x);
        // The sideways part counts double, so a blow is frontal only when it is clearly along the
        // forward axis. A push of (2, 5) compares 5 with 4 and is frontal, while (3, 5) compares 5
        // with 6 and is sideways.
        kind = absY > absX2 ? kJostleFront : (hit.x >= 0.0f ? kJostleSideLeft : kJostleSideRight);
        int32_t special = 0;
        if (strikerTag == kTagBomb) {
            special = kVoiceStruckByBomb;
        } else if (strikerTag == kTagPopUpWall) {
            special = kVoicePopUpWall;
        } else if (strikerTag == kTagRocket) {
            special = kVoiceStruckByRocket;
        } else if (strikerTag == kTagTurret || strikerTag == kTagPillar ||
                   strikerTag == kTagSprayer) {
            special = kVoiceObstacleHit;
        }
        // Strikers with a line of their own get it about half the time, otherwise the general
        // strong jostle line is used. No number is drawn when there is no such line.
        if (special && (DeterministicRandom(0) & 1)) {
            PlaySound(special);
            Jostle(kind);
            return;
        }
        sound = kVoiceStrongJostle;
    }
    PlaySound(sound);
    Jostle(kind);
}

void Rider::JostleFromCableContact(GameObject* object) {
    if (!object || (state != kRiderRiding && state != kRiderJostling)) return;
    uint32_t objectTag = object->tag;
    if (objectTag != kTagTurret && objectTag != kTagPillar && objectTag != kTagRocket) return;
    // No impulse is at hand here, so the direction comes from where the object lies relative to
    // the rider. It neither reads nor updates the strongest blow.
    Vec3 where = InRiderFrame(this, Sub(object->position, position));
    int32_t kind;
    if (FloatAbs(where.y) > FloatAbs(2.0f * where.x)) {
        kind = kJostleFront;
    } else {
        kind = where.x <= 0.0f ? kJostleRight : kJostleLeft;
    }
    Jostle(kind);
}

void Rider::ThrowOff() {
    FallOff(kFallBlow, nullptr);
}

void Rider::ThrowByBlast(float strength) {
    FallOff(kFallKnockedDown, nullptr);
    // The spin is scaled by mass but the upward push is not, so the caller's strength is a full
    // impulse and a heavier rider rises more slowly.
    ApplyImpulse(Scale(UpAxis(), strength), Scale(RightAxis(), 15.0f * mass));
    Damage(gGameMode == kModeWar && !IsNetworkGame() ? 0.33f : 1.0f);
}

// ---- cables on the rider

void Rider::AddAttachment(CableEnd* end) {
    GameObject::AddAttachment(end);
    // The hook is moved onto the body's own vertical axis and kept within its height, so a hit at
    // local height 1.4 ends up at 0.85. The world point must follow before its velocity can be
    // computed.
    float z = FloatClamp(end->localPoint.z, -0.25f, 0.85f);
    end->localPoint = MakeVec3(0.0f, 0.0f, z);
    LocalToWorld(&end->worldPoint, end->localPoint);
    GetPointVelocity(&end->worldVelocity, end->worldPoint);
    followedHook = end;
    dragTicks = 0;
    strain = 0.0f;
    // This is read before FallOff, which can change the state; only a rider that was still up gets
    // the shake.
    int wasUp = state == kRiderRiding || state == kRiderJostling || state == kRiderOnFoot ||
                state == kRiderJumping;
    FallOff(kFallHooked, end->cable);
    if (wasUp) BuffetFixed(0.5f, 0.33f);
}

void Rider::RemoveAttachment(CableEnd* end) {
    // The pointers to the cable and its end are dropped before the base class unlinks the end, so
    // neither outlives the attachment.
    if (tether && end->cable == tether) tether = nullptr;
    if (followedHook == end) followedHook = nullptr;
    GameObject::RemoveAttachment(end);
    EndJerk();
    dragTicks = 0;
}

namespace {

// The followed hook when it is still one of the rider's ends with a live cable.
CableEnd* LiveFollowedHook(Rider* rider) {
    CableEnd* hook = rider->followedHook;
    if (!hook) return nullptr;
    // The remembered pointer is only compared until it is found in the list, so an end that is no
    // longer attached is not dereferenced.
    for (CableEnd* end = rider->attachments.head; end; end = end->next) {
        if (end == hook) return hook->cable ? hook : nullptr;
    }
    return nullptr;
}

} // namespace

void Rider::SetHookHeight(float height) {
    CableEnd* hook = LiveFollowedHook(this);
    if (!hook) {
        followedHook = nullptr;
        return;
    }
    hook->localPoint = MakeVec3(0.0f, 0.0f, state == kRiderOnFoot ? height + 0.75f : height);
    LocalToWorld(&hook->worldPoint, hook->localPoint);
    // The previous point is set to the new one so that moving the hook along the body does not
    // look like motion of the cable end.
    hook->previousWorldPoint = hook->worldPoint;
    if (state == kRiderGettingUp) hook->worldPoint.z = 0.75f;
    GetPointVelocity(&hook->worldVelocity, hook->worldPoint);
}

// Returns 0 only when the cable was killed here, and 1 in every other case, so a caller getting 0
// must stop using that cable.
int Rider::TakeCableTension(const Vec3& force) {
    CableEnd* first = attachments.head;
    if (!first) {
        followedHook = nullptr;
    } else if (followedHook != first) {
        followedHook = first;
        dragTicks = 0;
    }
    if (state == kRiderTumbling || !followedHook) return 1;
    Cable* cable = followedHook->cable;
    if (!cable) {
        followedHook = nullptr;
        return 1;
    }
    // Zero strain marks the first pull since the hook was attached, and the cable is then
    // shortened once by a factor of 1 / 1.3, for instance from 13 to 10.
    if (strain == 0.0f) {
        if (!HasCable(cable)) {
            followedHook = nullptr;
            return 1;
        }
        cable->SetLength(cable->length * 0.7692308f);
    }
    float magnitude = LengthOf(force);
    // Kind 5 adds a fixed amount whatever the force: from zero, four pulls make 22000 and the
    // fifth makes 27500, past the limit. Kind 1 counts the plain force and the others four times
    // as much.
    if (cable->kind == 5) {
        strain += 5500.0f;
    } else if (cable->kind == 1) {
        strain += magnitude;
    } else {
        strain += magnitude * 4.0f;
    }
    if (strain <= kStrainLimit) {
        FallOff(kFallKnockedDown, nullptr);
        BuffetFixed(0.5f, 0.33f);
        return 1;
    }
    // Past the limit the cable still holds on about half of the calls.
    if (!(DeterministicRandom(0) & 1)) return 1;
    if (!HasCable(cable)) return 1;
    FallOff(kFallKnockedDown, nullptr);
    PlaySoundEntry(0, this);
    cable->Kill();
    Vec3 up = UpAxis();
    Vec3 linear = Dot(velocity, up) < 5.0f ? Scale(up, 5.0f * mass) : up;
    ApplyImpulse(linear, Scale(RightAxis(), 15.0f * mass));
    Buffet(LengthOf(linear));
    return 0;
}

// Looks for a cable the rider passed through between the previous and the current position, which
// would be missed by testing the current position alone. It stops at the first one found, so the
// list is not walked on after the fall or the release.
int Rider::CheckCableCrossing() {
    for (ListNode* node = gCables.head; node; node = node->next) {
        auto* cable = static_cast<Cable*>(node);
        if (cable->killed || !cable->attached || cable->inFlight) continue;
        const CollisionBox& box = cable->GetBounds();
        // This cheap box test against the swept bounds drops distant cables before the exact
        // geometry.
        if (box.maxX < sweepBounds.minX || box.minX > sweepBounds.maxX ||
            box.maxY < sweepBounds.minY || box.minY > sweepBounds.maxY ||
            box.maxZ < sweepBounds.minZ || box.minZ > sweepBounds.maxZ) {
            continue;
        }
        // The rider's own rocket's cable is passed over while the rocket is still an end of it,
        // and for 120 ticks after a splice.
        if (rocket && cable->owner == rocket &&
            (cable->ownerIsEnd || gTickCount < cable->spliceTick + 120)) {
            continue;
        }
        if (rocket && rocket->HasCable(cable)) continue;

        const Vec3& a = cable->endA.worldPoint;
        const Vec3& b = cable->endB.worldPoint;
        float lineX = b.x - a.x;
        float lineY = b.y - a.y;
        const Vec3& before = previous.position;
        // The sign tells the side of the cable seen from above. For a cable from (0, 0) to (10, 0)
        // and a rider going from (4, -1) to (4, 1) it changes from -10 to 10, which is a crossing.
        float sideBefore = lineX * (before.y - a.y) - lineY * (before.x - a.x);
        float sideNow = lineX * (position.y - a.y) - lineY * (position.x - a.x);
        int crossed =
            (sideBefore <= 0.0f && sideNow > 0.0f) || (sideBefore > 0.0f && sideNow <= 0.0f);
        if (!crossed) continue;
        float lengthSquared = lineX * lineX + lineY * lineY;
        if (!(lengthSquared > 0.0f)) continue;
        // This is the share of the way from end A to end B, 0.4 in the example above. Values
        // outside 0 to 1 cross the line beyond the cable's ends.
        float t = ((position.x - a.x) * lineX + (position.y - a.y) * lineY) / lengthSquared;
        if (t < 0.0f || t > 1.0f) continue;
        // With ends at heights 1 and 2 and t = 0.4 the cable hangs at 1.4, which catches a rider
        // whose position is between 0.2 and 1.6 high.
        float height = a.z + (b.z - a.z) * t;
        if (height < position.z - 0.2f || height > position.z + 1.2f) continue;

        GameObject* objectA = cable->endA.object;
        GameObject* objectB = cable->endB.object;
        // When either end is on a movable body the rider is simply knocked off and stopped dead.
        // Only a cable strung between fixed points is treated as a static obstacle below.
        if ((objectA && objectA->AsRigidBody()) || (objectB && objectB->AsRigidBody())) {
            FallOff(kFallKnockedDown, nullptr);
            BuffetFixed(0.5f, 0.33f);
            linearMomentum = MakeVec3(0.0f, 0.0f, 0.0f);
            velocity = linearMomentum;
            return 1;
        }
        CopyRocketState();
        // The normal is level and points back the way the rider came, so the impulse works against
        // the motion.
        Vec3 normal = Sub(before, current.position);
        normal.z = 0.0f;
        float normalLength = LengthOf(normal);
        // Without horizontal motion there is no direction to push in and dividing would fail, so
        // the contact is skipped.
        if (normalLength > 0.0f) {
            ContactRecord contact;
            contact.normal = Scale(normal, 1.0f / normalLength);
            contact.point = Add(before, Scale(Sub(position, before), 0.3f));
            contact.other = cable;
            if (ComputeStaticContactImpulse(this, &contact, 0.0f)) HandleContact(&contact);
        }
        if (cable->owner && cable->owner->tag == kTagRocket && cable->kind != 1) cable->Release();
        return 1;
    }
    return 1;
}

// ---- health

int Rider::Damage(float amount) {
    // A negative amount heals, up to 1. A rider at zero health cannot be healed this way.
    if (amount < 0.0f) {
        if (health > 0.0f) {
            health -= amount;
            if (health > 1.0f) health = 1.0f;
            ComputeFootSpeeds();
        }
        return 0;
    }
    // Tiny losses are ignored, so with the usual q / 300 a contact ratio up to about 1.5 costs
    // nothing.
    if (!(amount > 0.005f)) return 0;
    int result = 0;
    health -= amount;
    if (health < 0.0f) {
        health = 0.0f;
        if (controller) controller->enabled = 0;
        // Later blows to a rider already down neither announce it again nor return 1.
        if (!down) {
            result = 1;
            AnnounceRiderDown(this);
            down = 1;
            if (riderType == kRiderTypeHeavy) ReleaseWaitingRiders();
        }
    }
    ComputeFootSpeeds();
    return result;
}

// Besides the out state, a rider is out of play when cabled to something fixed other than a
// turret, whatever its health, or when down with at least two cables on it.
int Rider::IsOutOfPlay() {
    if (state == kRiderOut) return 1;
    int32_t held = 0;
    for (CableEnd* end = attachments.head; end; end = end->next) {
        Cable* cable = end->cable;
        if (!cable) continue;
        // The rider may be at either end of the cable, so the other end is picked by comparison. A
        // cable with nothing at its far end still counts as held.
        GameObject* far = cable->endA.object == this ? cable->endB.object : cable->endA.object;
        if (far && !far->AsRigidBody() && far->tag != kTagTurret) return 1;
        ++held;
    }
    return down && held >= 2 ? 1 : 0;
}

void ReleaseWaitingRiders() {
    for (Controller* controller = gControllers.head; controller; controller = controller->next) {
        Rider* rider = controller->rider;
        // A waiting rider has a disabled controller, full health and a rocket. The health test
        // keeps out riders whose controller Damage switched off.
        if (controller->enabled || !rider || rider->health != 1.0f || !rider->rocket) continue;
        StartMarker* free = nullptr;
        for (ListNode* node = gMarkers.head; node && !free; node = node->next) {
            StartMarker* start = static_cast<Marker*>(node)->AsStart();
            if (start && !start->used) free = start;
        }
        // With no free marker left, none of the remaining riders can be placed either, so the
        // whole search ends.
        if (!free) return;
        // The marker is claimed at once so the next waiting rider in this loop gets a different
        // one.
        free->used = 1;
        controller->enabled = 1;
        rider->rocket->PlaceAtObject(free);
    }
}
