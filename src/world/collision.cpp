/*
 * Finds the contacts of moving bodies with the floor, walls, cylinders and each other, and hands
 * them to the body's HandleContact. Walls and cylinders sit in two collider lists whose entries
 * carry flags and an owner that may refuse a query; other bodies come from the rocket, bomb and
 * rider lists. The Collide functions test swept shapes, rebuilt whenever their valid flag is down,
 * so a later test sees the motion an earlier response left. The Push functions apply no impulse
 * and only translate a body out of what it overlaps. ApplyBlastToList reports to the struck
 * objects through OnHitBy instead.
 */
#include "world/collision.h"

#include "world/arena.h"
#include "world/bomb.h"
#include "world/matchServices.h"
#include "world/rigidBody.h"
#include "world/vecOps.h"

IntrusiveList<ColliderEntry> gWallVolumes;
IntrusiveList<ColliderEntry> gObstacleVolumes;

namespace {

constexpr float kBodyRestitution = 0.66f;
const Vec3 kUp = {0.0f, 0.0f, 1.0f};

// The entry keeps only a pointer to the volume, so the volume must stay in place until it is
// removed. The list owns the entry itself, which RemoveCollider deletes.
void AddCollider(IntrusiveList<ColliderEntry>& list, const void* volume, GameObject* owner,
                 uint32_t flags) {
    ColliderEntry* entry = new ColliderEntry;
    entry->volume = volume;
    entry->owner = owner;
    entry->flags = flags;
    list.Append(entry);
}

// Matches by address and stops at the first match: a volume added twice needs two removals, and an
// unknown one changes nothing.
void RemoveCollider(IntrusiveList<ColliderEntry>& list, const void* volume) {
    for (ColliderEntry* entry = list.head; entry; entry = entry->next) {
        if (entry->volume == volume) {
            list.Remove(entry);
            delete entry;
            return;
        }
    }
}

GameObject* AsObject(ListNode* node) {
    return static_cast<GameObject*>(node);
}

void EnsureSweptSegments(GameObject* object) {
    if (!object->segmentsValid) object->BuildSweptSegments();
}

void EnsureSweptSpheres(GameObject* object) {
    if (!object->sweptSpheresValid) object->BuildSweptBoxes();
}

// Computes the spheres only when the state's flag is down. The result can be null, which callers
// take as nothing to test.
const CollisionSphere* CurrentSpheres(GameObject* object) {
    if (!object->current.spheresValid) object->ComputeWorldBoxes(&object->current);
    return object->current.spheres;
}

const CollisionSphere* PreviousSpheres(GameObject* object) {
    if (!object->previous.spheresValid) object->ComputeWorldBoxes(&object->previous);
    return object->previous.spheres;
}

// The floor is the plane z = 0, and touching it counts. Bounds from -0.2 to 0.8 span it; bounds
// wholly below it do not, and then no floor contact is made.
bool SpansFloor(const CollisionBox& bounds) {
    return bounds.minZ <= 0.0f && bounds.maxZ >= 0.0f;
}

// Sum of contact points of one averaged contact.
struct PointAverage {
    Vec3 sum{};
    int count = 0;
    void Add(const Vec3& p) {
        sum = ::Add(sum, p);
        ++count;
    }
};

// One averaged contact against a fixed surface through the static solver.
void ResolveStaticAverage(RigidBody* object, const PointAverage& average, const Vec3& normal,
                          GameObject* other, const void* volume, float e) {
    // No hit means no contact, and it also keeps the division below from dividing by zero.
    if (average.count <= 0) return;
    ContactRecord contact;
    float n = static_cast<float>(average.count);
    // Points hit at x = -1 and x = 1 become one contact at x = 0, so a body landing flat gets a
    // single central impulse instead of one at each point.
    contact.point = MakeVec3(average.sum.x / n, average.sum.y / n, average.sum.z / n);
    contact.normal = normal;
    if (!ComputeStaticContactImpulse(object, &contact, e)) return;
    contact.other = other;
    contact.volume = volume;
    object->HandleContact(&contact);
}

Vec3 WallNormal(const WallSegment& wall) {
    return MakeVec3(wall.normal.x, wall.normal.y, 0.0f);
}

// Every entry of a collider list that takes part in an object query and whose volume's box
// meets the sweep bounds.
template <class Volume, class Visit>
void ForEachVolume(IntrusiveList<ColliderEntry>& list, GameObject* object,
                   const CollisionBox& bounds, Visit visit) {
    for (ColliderEntry* entry = list.head; entry;) {
        // Read before the visit, because a contact response may remove this entry and delete it.
        ColliderEntry* following = entry->next;
        const Volume& volume = *static_cast<const Volume*>(entry->volume);
        // The owner is asked before the boxes are compared, so AcceptsCollision also runs for
        // volumes the object is nowhere near and must not be taken as a sign of contact.
        if (ColliderTakesPart(entry, kColliderStopsObjects, kQueryObject, object) &&
            BoxesOverlap(bounds, volume.box)) {
            visit(entry, volume);
        }
        entry = following;
    }
}

template <class Visit>
void ForEachWall(GameObject* object, const CollisionBox& bounds, Visit visit) {
    ForEachVolume<WallSegment>(gWallVolumes, object, bounds, visit);
}

template <class Visit>
void ForEachCylinder(GameObject* object, const CollisionBox& bounds, Visit visit) {
    ForEachVolume<CollisionCylinder>(gObstacleVolumes, object, bounds, visit);
}

// The swept collision points of an object, as the averaged static tests see them.
struct PointShapes {
    static int Count(const GameObject* object) { return object->pointCount; }
    static void Ensure(GameObject* object) { EnsureSweptSegments(object); }
    static int HitsFloor(const GameObject* object, int i, Vec3* point) {
        float t;
        return SweptSegmentHitsFloor(object->sweptSegments[i], 0.0f, &t, point);
    }
    static int HitsWall(const GameObject* object, int i, const WallSegment& wall, Vec3* point) {
        // Time and normal are dropped: the averaged contact uses the wall's own normal for all its
        // points.
        float t;
        Vec3 normal;
        return SweptSegmentHitsWall(object->sweptSegments[i], wall, &t, point, &normal);
    }
};

// The swept collision spheres of an object.
struct SphereShapes {
    static int Count(const GameObject* object) { return object->sphereCount; }
    static void Ensure(GameObject* object) { EnsureSweptSpheres(object); }
    static int HitsFloor(const GameObject* object, int i, Vec3* point) {
        float t;
        return SweptSphereHitsFloor(object->sweptSpheres[i], 0.0f, &t, point);
    }
    static int HitsWall(const GameObject* object, int i, const WallSegment& wall, Vec3* point) {
        float t;
        Vec3 normal;
        return SweptSphereHitsWall(object->sweptSpheres[i], wall, &t, point, &normal);
    }
};

template <class Shapes>
void CollideShapesWithFloor(RigidBody* object, const CollisionBox& bounds, float e) {
    // Leaves before Ensure, so a body clear of the floor does not pay for building its swept
    // shapes here.
    if (!SpansFloor(bounds)) return;
    Shapes::Ensure(object);
    PointAverage average;
    for (int i = 0; i < Shapes::Count(object); ++i) {
        Vec3 point;
        if (Shapes::HitsFloor(object, i, &point)) average.Add(point);
    }
    ResolveStaticAverage(object, average, kUp, gArena, nullptr, e);
}

// Walls one entry at a time, each with its own averaged contact.
template <class Shapes>
void CollideShapesWithWalls(RigidBody* object, const CollisionBox& bounds, float e) {
    ForEachWall(object, bounds, [&](ColliderEntry* entry, const WallSegment& wall) {
        // Inside the visit rather than before the walk: the response to one wall can change the
        // motion, and the next wall has to be tested against rebuilt shapes. The bounds are not
        // refreshed and stay those the caller passed.
        Shapes::Ensure(object);
        PointAverage average;
        for (int i = 0; i < Shapes::Count(object); ++i) {
            Vec3 point;
            if (Shapes::HitsWall(object, i, wall, &point)) average.Add(point);
        }
        ResolveStaticAverage(object, average, WallNormal(wall), entry->owner, entry->volume, e);
    });
}

// Which of the other object's spheres a two-body test uses.
enum class OtherSpheres { kPrevious, kCurrent };

// The defaults test all spheres of both bodies, take the other body's current ones and average the
// hits into one contact.
struct PairRule {
    OtherSpheres otherSpheres = OtherSpheres::kCurrent;
    bool firstOwnSphereOnly = false;
    bool firstOtherSphereOnly = false;
    // One contact per hitting pair instead of one averaged contact per other object.
    bool contactPerHit = false;
};

void CollideWithOther(RigidBody* object, const CollisionBox& bounds, GameObject* otherObject,
                      const PairRule& rule) {
    RigidBody* other = otherObject->AsRigidBody();
    if (!other || other == object) return;
    // Compares with the other's previous box even when its current spheres are tested, and reads
    // that box as it stands, before any spheres are computed.
    if (!BoxesOverlap(bounds, other->previous.box)) return;
    EnsureSweptSpheres(object);
    const CollisionSphere* spheres = rule.otherSpheres == OtherSpheres::kPrevious
                                         ? PreviousSpheres(other)
                                         : CurrentSpheres(other);
    if (!spheres) return;
    int ownCount =
        rule.firstOwnSphereOnly ? (object->sphereCount > 0 ? 1 : 0) : object->sphereCount;
    int otherCount =
        rule.firstOtherSphereOnly ? (other->sphereCount > 0 ? 1 : 0) : other->sphereCount;
    ContactRecord contact;
    int successes = 0;
    for (int i = 0; i < ownCount; ++i) {
        for (int j = 0; j < otherCount; ++j) {
            // Without this, the impulses of an earlier pair would be carried into this pair's
            // contact.
            if (rule.contactPerHit) contact.ClearImpulses();
            if (!SweptSphereHitsSphere(object->sweptSpheres[i], spheres[j], &contact.time,
                                       &contact.point, &contact.normal)) {
                continue;
            }
            // A pair that touches but yields no impulse is left out of the count, so it does not
            // dilute the average.
            if (!ComputeContactImpulse(object, other, &contact, kBodyRestitution)) continue;
            if (rule.contactPerHit) {
                contact.other = other;
                contact.volume = nullptr;
                object->HandleContact(&contact);
                // HandleContact may have invalidated the sweep, and the next pair indexes
                // sweptSpheres directly.
                EnsureSweptSpheres(object);
            } else {
                ++successes;
            }
        }
    }
    if (rule.contactPerHit || successes == 0) return;
    // The hits have summed their impulses in the one record. Two hits adding up to a firstLinear
    // of 6 leave 3, so a body with many spheres is not struck harder for having them. Only the
    // four impulse vectors are averaged, not the point or the normal.
    if (successes > 1) {
        float n = static_cast<float>(successes);
        contact.firstLinear = Scale(contact.firstLinear, 1.0f / n);
        contact.firstAngular = Scale(contact.firstAngular, 1.0f / n);
        contact.secondLinear = Scale(contact.secondLinear, 1.0f / n);
        contact.secondAngular = Scale(contact.secondAngular, 1.0f / n);
    }
    contact.other = other;
    contact.volume = nullptr;
    object->HandleContact(&contact);
}

template <class Skip>
void CollideWithList(RigidBody* object, const CollisionBox& bounds, IntrusiveList<ListNode>& list,
                     const PairRule& rule, Skip skip) {
    for (ListNode* node = list.head; node;) {
        ListNode* following = node->next;
        GameObject* other = AsObject(node);
        // skip runs before the pair is tested and may also prepare the other object, as
        // TakeCycleState does.
        if (other != object && !skip(other)) CollideWithOther(object, bounds, other, rule);
        node = following;
    }
}

bool NoSkip(GameObject*) {
    return false;
}

// A mounted rider is tested where its cycle is.
bool TakeCycleState(GameObject* object) {
    // Used as a skip test for its side effect: the copy must be done before CollideWithOther reads
    // the rider's box and spheres. It returns false so that no rider is left out.
    if (Rider* rider = RiderOfObject(object)) CopyRiderRocketState(rider);
    return false;
}

} // namespace

void ContactRecord::ClearImpulses() {
    impulseMagnitude = 0.0f;
    firstLinear = MakeVec3(0.0f, 0.0f, 0.0f);
    firstAngular = firstLinear;
    secondLinear = firstLinear;
    secondAngular = firstLinear;
}

// The typed add functions are what keeps the untyped volume pointers valid: ForEachVolume casts
// every entry of gWallVolumes to WallSegment and every entry of gObstacleVolumes to
// CollisionCylinder.
void AddWallCollider(const WallSegment* volume, GameObject* owner, uint32_t flags) {
    AddCollider(gWallVolumes, volume, owner, flags);
}

void AddCylinderCollider(const CollisionCylinder* volume, GameObject* owner, uint32_t flags) {
    AddCollider(gObstacleVolumes, volume, owner, flags);
}

void RemoveWallCollider(const WallSegment* volume) {
    RemoveCollider(gWallVolumes, volume);
}

void RemoveCylinderCollider(const CollisionCylinder* volume) {
    RemoveCollider(gObstacleVolumes, volume);
}

int ColliderTakesPart(ColliderEntry* entry, uint32_t stopFlag, int queryKind,
                      GameObject* querying) {
    if (!(entry->flags & stopFlag)) return 0;
    // An entry that asks its owner but has none takes part like any other.
    if ((entry->flags & kColliderAsksOwner) && entry->owner &&
        !entry->owner->AcceptsCollision(entry, queryKind, querying)) {
        return 0;
    }
    return 1;
}

void CollidePointsWithFloor(RigidBody* object, const CollisionBox& bounds, float e) {
    CollideShapesWithFloor<PointShapes>(object, bounds, e);
}

void CollidePointsWithWalls(RigidBody* object, const CollisionBox& bounds, float e) {
    CollideShapesWithWalls<PointShapes>(object, bounds, e);
}

// Tests the swept spheres, where CollidePointsWithFloor tests the swept points.
void CollideBoxesWithFloor(RigidBody* object, const CollisionBox& bounds, float e) {
    CollideShapesWithFloor<SphereShapes>(object, bounds, e);
}

void CollideBoxesWithWalls(RigidBody* object, const CollisionBox& bounds, float e) {
    CollideShapesWithWalls<SphereShapes>(object, bounds, e);
}

void CollideBoxesWithCylinders(RigidBody* object, const CollisionBox& bounds, float e) {
    ForEachCylinder(object, bounds, [&](ColliderEntry* entry, const CollisionCylinder& cylinder) {
        for (int32_t i = 0; i < object->sphereCount; ++i) {
            // Each sphere makes its own contact here, without averaging, so the sweep is checked
            // again after every response.
            EnsureSweptSpheres(object);
            ContactRecord contact;
            if (!SweptSphereHitsCylinder(object->sweptSpheres[i], cylinder, &contact.time,
                                         &contact.point, &contact.normal)) {
                continue;
            }
            if (!ComputeStaticContactImpulse(object, &contact, e)) continue;
            contact.other = entry->owner;
            contact.volume = entry->volume;
            object->HandleContact(&contact);
        }
    });
}

// The order matters: the walls see the motion left by the floor contact, and the cylinders the
// motion left by both, all within the same bounds.
void CollideBoxesWithWorld(RigidBody* object, const CollisionBox& bounds, float e) {
    CollideBoxesWithFloor(object, bounds, e);
    CollideBoxesWithWalls(object, bounds, e);
    CollideBoxesWithCylinders(object, bounds, e);
}

void CollideRocketWithRockets(RigidBody* rocket, const CollisionBox& bounds) {
    PairRule rule;
    rule.otherSpheres = OtherSpheres::kPrevious;
    CollideWithList(rocket, bounds, gRockets, rule, NoSkip);
}

void CollideRocketWithBombs(RigidBody* rocket, const CollisionBox& bounds) {
    CollideWithList(rocket, bounds, gBombs, PairRule{}, NoSkip);
}

void CollideRocketWithRiders(RigidBody* rocket, const CollisionBox& bounds) {
    Rocket* cycle = AsRocket(rocket);
    CollideWithList(rocket, bounds, gRiders, PairRule{}, [cycle](GameObject* object) {
        Rider* rider = RiderOfObject(object);
        // A cycle must not collide with the rider sitting on it, whose spheres would overlap its
        // own all the time.
        if (rider && cycle && RiderRidesRocket(rider, cycle)) return true;
        return TakeCycleState(object);
    });
}

void CollideBombWithBombs(RigidBody* bomb, const CollisionBox& bounds) {
    PairRule rule;
    // With the first sphere on both sides there is at most one pair for each other bomb, even for
    // kinds with three spheres.
    rule.firstOwnSphereOnly = true;
    rule.firstOtherSphereOnly = true;
    rule.contactPerHit = true;
    CollideWithList(bomb, bounds, gBombs, rule, NoSkip);
}

void CollideBombWithRiders(RigidBody* bomb, const CollisionBox& bounds) {
    PairRule rule;
    rule.firstOwnSphereOnly = true;
    CollideWithList(bomb, bounds, gRiders, rule, TakeCycleState);
}

void CollideRiderWithBombs(Rider* rider, const CollisionBox& bounds) {
    // TakeCycleState covers only the other riders of a list, so the rider's own state has to be
    // brought up to its cycle here, before its sweep is used.
    CopyRiderRocketState(rider);
    PairRule rule;
    rule.firstOtherSphereOnly = true;
    rule.contactPerHit = true;
    CollideWithList(RiderBody(rider), bounds, gBombs, rule, NoSkip);
}

void CollideRiderWithRiders(Rider* rider, const CollisionBox& bounds) {
    CollideWithList(RiderBody(rider), bounds, gRiders, PairRule{}, TakeCycleState);
}

void PushPointsOutOfFloor(RigidBody* object, const CollisionBox& bounds) {
    if (!(bounds.minZ < 0.0f)) return;
    EnsureSweptSegments(object);
    // Lifts by exactly the depth: a lowest point at -0.25 moves the object up 0.25, onto the
    // floor.
    object->Translate(MakeVec3(0.0f, 0.0f, -bounds.minZ));
}

namespace {

// Signed distance from the wall's plane, positive in front. With start (2, 0) and normal (1, 0), x
// = 5 gives 3 and x = 1.5 gives -0.5. The height is not considered, so callers check it where it
// matters.
float FrontSide(const WallSegment& wall, float x, float y) {
    return Dot2(x - wall.start.x, y - wall.start.y, wall.normal.x, wall.normal.y);
}

} // namespace

void PushPointsOutOfWalls(RigidBody* object, const CollisionBox& bounds) {
    ForEachWall(object, bounds, [&](ColliderEntry*, const WallSegment& wall) {
        EnsureSweptSegments(object);
        // Starts at 0, so only points behind the wall count, and the deepest decides: depths of
        // -0.1 and -0.3 push by 0.3, which brings every counted point out at once.
        float depth = 0.0f;
        for (int32_t i = 0; i < object->pointCount; ++i) {
            const Vec3& end = object->sweptSegments[i].end;
            // A point that ends under or over the wall is not inside it.
            if (end.z < wall.baseZ || end.z > wall.topZ) continue;
            float side = FrontSide(wall, end.x, end.y);
            if (side < depth) depth = side;
        }
        // Only an object that started in front is pushed: never through the wall.
        if (depth < 0.0f &&
            FrontSide(wall, object->savedPosition.x, object->savedPosition.y) >= 0.0f) {
            object->Translate(MakeVec3(-depth * wall.normal.x, -depth * wall.normal.y, 0.0f));
        }
    });
}

void PushBoxesOutOfWorld(RigidBody* object, const CollisionBox& bounds) {
    if (bounds.minZ < 0.0f) {
        // Called for its effect: the current spheres are computed before the move. The bounds
        // handed on below are still those from before the lift.
        CurrentSpheres(object);
        object->Translate(MakeVec3(0.0f, 0.0f, -bounds.minZ));
    }
    PushBoxesOutOfWalls(object, bounds);
    PushBoxesOutOfCylinders(object, bounds);
}

void PushBoxesOutOfWalls(RigidBody* object, const CollisionBox& bounds) {
    bool isRocket = object->tag == FourCharTag("rock");
    ForEachWall(object, bounds, [&](ColliderEntry*, const WallSegment& wall) {
        // Leaves only this wall; the walk goes on. A body that started behind it would otherwise
        // be pushed through to the front.
        if (FrontSide(wall, object->savedPosition.x, object->savedPosition.y) < 0.0f) return;
        for (int32_t i = 0; i < object->sphereCount; ++i) {
            // Fetched anew for each sphere, since the push for the last one moved the whole body.
            const CollisionSphere* spheres = CurrentSpheres(object);
            if (!spheres) return;
            Vec3 push;
            if (!PushSphereOutOfWall(wall, spheres[i], &push)) continue;
            // A cycle's rear spheres never push it backwards: only its front sphere may.
            if (i != 0 && isRocket) {
                Vec3 forward;
                object->GetForwardAxis(&forward);
                // Removes just the backward part: with forward (0, 1, 0), a push of (0.2, -0.5, 0)
                // becomes (0.2, 0, 0), so the cycle still slides sideways off the wall.
                float along = Dot(push, forward);
                if (along < 0.0f) push = Add(push, Scale(forward, -along));
            }
            object->Translate(push);
        }
    });
}

void PushBoxesOutOfCylinders(RigidBody* object, const CollisionBox& bounds) {
    ForEachCylinder(object, bounds, [&](ColliderEntry*, const CollisionCylinder& cylinder) {
        for (int32_t i = 0; i < object->sphereCount; ++i) {
            const CollisionSphere* spheres = CurrentSpheres(object);
            if (!spheres) return;
            // The walk compared the cylinder with the whole body's bounds; this rules out the
            // single spheres that are clear of it.
            if (!BoxesOverlap(spheres[i].box, cylinder.box)) continue;
            Vec3 push;
            if (PushSphereOutOfCylinder(cylinder, spheres[i], &push)) object->Translate(push);
        }
    });
}

// Returns the first riderless rocket in list order that the rider's sweep touches, not the
// nearest. It only reports the touch: no contact is made and neither body is changed.
Rocket* FindEmptyRocketTouched(Rider* rider, const CollisionBox& bounds) {
    for (ListNode* node = gRockets.head; node; node = node->next) {
        GameObject* object = AsObject(node);
        Rocket* rocket = AsRocket(object);
        if (!rocket || GetRocketRider(rocket) || !BoxesOverlap(object->previous.box, bounds)) {
            continue;
        }
        const CollisionSphere* spheres = PreviousSpheres(object);
        if (!spheres) continue;
        RigidBody* body = RiderBody(rider);
        EnsureSweptSpheres(body);
        for (int32_t i = 0; i < body->sphereCount; ++i) {
            for (int32_t j = 0; j < object->sphereCount; ++j) {
                float t;
                Vec3 point, normal;
                if (SweptSphereHitsSphere(body->sweptSpheres[i], spheres[j], &t, &point, &normal)) {
                    return rocket;
                }
            }
        }
    }
    return nullptr;
}

// range is compared with the squared distance, so 25 reaches objects nearer than 5. The push falls
// off with distance: with strength 50 and an offset of (3, 4, 0), q is 25, f is about 10 and
// secondLinear about (6, 8, 0).
void ApplyBlastToList(GameObject* striker, const Vec3& centre, ListNode* first, float strength,
                      float range) {
    for (ListNode* node = first; node;) {
        ListNode* following = node->next;
        GameObject* object = AsObject(node);
        // Moves on before OnHitBy, which may take the struck object off the list.
        node = following;
        Vec3 d = Sub(object->position, centre);
        float q = Dot(d, d);
        // Treats anything nearer than 0.1 as 0.1 away, which limits f to about ten times strength
        // and avoids dividing by zero. An object exactly at the centre gets that magnitude but a
        // zero secondLinear, having no direction.
        if (q < 0.01f) q = 0.01f;
        if (q >= range) continue;
        float r = FastRecipSqrt(q);
        float f = strength * r;
        ContactRecord contact;
        contact.point = object->position;
        // Not unit length: it is the full offset from the centre, so its length is the distance.
        contact.normal = d;
        contact.other = object;
        contact.impulseMagnitude = f;
        contact.secondLinear = Scale(d, r * f);
        object->OnHitBy(striker, &contact);
    }
}
