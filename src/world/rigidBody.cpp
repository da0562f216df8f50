/*
 * Moves a rigid body through a time step and works out the impulses of its contacts. The momenta
 * are the primary state and the velocities follow from them through the inverse mass and the world
 * inverse inertia. SaveState keeps the start of a step, and the FromSaved methods compute the pose
 * from there, so a step can be redone with another length. The contact functions leave the bodies
 * unchanged and put their result in the ContactRecord, while ApplyImpulse and ApplySpinFriction
 * change momenta directly. Vectors are rows, multiplied from the left.
 */
#include "world/rigidBody.h"

#include "platform/core/floatMath.h"
#include "world/collision.h"
#include "world/vecOps.h"

namespace {

// In radians per second; a slower spin is not turned into a rotation.
constexpr float kSpinFloor = 0.0001f;

Vec3 Times(const Vec3& v, const Mat3& m) {
    Vec3 out;
    Vec3MultiplyMat3(out, v, m);
    return out;
}

// n . (((r x n) Iinv) x r): the rotational part of a body's response along n at offset r.
float AngularTerm(const Vec3& r, const Vec3& n, const Mat3& inverseWorldInertia) {
    // With a unit inverse inertia, r = (1,0,0) and n = (0,1,0) give 1. An r parallel to n gives 0,
    // since a push through the centre turns nothing.
    return Dot(n, Cross(Times(Cross(r, n), inverseWorldInertia), r));
}

} // namespace

RigidBody::RigidBody() {
    inverseBodyInertia.SetIdentity();
    inverseWorldInertia.SetIdentity();
    rotation.SetFromQuat(orientation);
    savedInverseWorldInertia.SetIdentity();
    savedRotation.SetIdentity();
}

RigidBody::~RigidBody() = default;

void RigidBody::RenewBounds(const CollisionBox& box, bool allShapes) {
    current.position = position;
    current.rotation = rotation;
    current.box = box;
    current.spheresValid = 0;
    sweptSpheresValid = 0;
    if (allShapes) {
        current.pointsValid = 0;
        segmentsValid = 0;
    }
    SpanSweepBounds();
}

// With row vectors, a row of the rotation is a body axis seen in the world: row 0 is right, 1
// forward, 2 up.
void RigidBody::GetForwardAxis(Vec3* out) {
    *out = rotation.Row(1);
}
void RigidBody::GetUpAxis(Vec3* out) {
    *out = rotation.Row(2);
}
void RigidBody::GetRightAxis(Vec3* out) {
    *out = rotation.Row(0);
}
RigidBody* RigidBody::AsRigidBody() {
    return this;
}

// The sums build up over several calls until IntegrateMomenta applies and clears them.
void RigidBody::ApplyForceAtPoint(const Vec3& force, const Vec3& point) {
    forceSum = Add(forceSum, force);
    torqueSum = Add(torqueSum, Cross(Sub(point, position), force));
}

void RigidBody::GetPointVelocity(Vec3* out, const Vec3& point) {
    *out = Add(Cross(angularVelocity, Sub(point, position)), velocity);
}

void RigidBody::WorldToLocal(Vec3* out, const Vec3& point) {
    Mat3 transposed;
    Mat3Transpose(transposed, rotation);
    *out = Times(Sub(point, position), transposed);
}

void RigidBody::LocalToWorld(Vec3* out, const Vec3& point) {
    *out = Add(Times(point, rotation), position);
}

// Has to follow a change of orientation, because rotation and inverseWorldInertia are both derived
// from it.
void RigidBody::RebuildWorldInertia() {
    // Row vectors: a world vector w is w R^T in body space, so the world inverse inertia is
    // R^T Iinv R. CopyVelocities uses the matching R^T I R, so L -> w -> L round-trips.
    rotation.SetFromQuat(orientation);
    Mat3 transposed;
    Mat3Transpose(transposed, rotation);
    Mat3 partial;
    Mat3Multiply(partial, transposed, inverseBodyInertia);
    Mat3Multiply(inverseWorldInertia, partial, rotation);
}

// Inertia of a solid box with sides a, b, c. Mass 12 with sides 1, 2, 3 gives the inverses 1/13,
// 1/10 and 1/5. The mass must not be zero, and at most one side may be.
void RigidBody::SetMassAndInertia(float newMass, float a, float b, float c) {
    mass = newMass;
    inverseMass = 1.0f / newMass;
    for (float& entry : inverseBodyInertia.m) entry = 0.0f;
    inverseBodyInertia.m[0] = 12.0f / ((b * b + c * c) * newMass);
    inverseBodyInertia.m[4] = 12.0f / ((c * c + a * a) * newMass);
    inverseBodyInertia.m[8] = 12.0f / ((a * a + b * b) * newMass);
    RebuildWorldInertia();
}

void RigidBody::ApplyImpulse(const Vec3& linear, const Vec3& angular) {
    linearMomentum = Add(linearMomentum, linear);
    angularMomentum = Add(angularMomentum, angular);
    velocity = Scale(linearMomentum, inverseMass);
    angularVelocity = Times(angularMomentum, inverseWorldInertia);
    impulseFlag = 1;
    UpdateCableEnds();
}

void RigidBody::ApplyImpulseAtPoint(const Vec3& impulse, const Vec3& point) {
    ApplyImpulse(impulse, Cross(Sub(point, position), impulse));
}

void RigidBody::SaveState() {
    savedPosition = position;
    savedOrientation = orientation;
    savedLinearMomentum = linearMomentum;
    savedAngularMomentum = angularMomentum;
    savedRotation = rotation;
    savedInverseWorldInertia = inverseWorldInertia;
    savedVelocity = velocity;
    savedAngularVelocity = angularVelocity;
    movedFlag = 0;
    impulseFlag = 0;
}

// Starting from the saved position keeps repeated tries from adding up: saved x 10 at speed 4
// gives 12 for dt 0.5, then 11 for dt 0.25.
void RigidBody::MoveLinearFromSaved(const Vec3& v, float dt) {
    // A body that does not move keeps its saved position without arithmetic.
    if (IsZeroVector(v)) {
        position = savedPosition;
        movedFlag = 0;
        return;
    }
    position = Add(savedPosition, Scale(v, dt));
    movedFlag = 1;
}

bool RigidBody::TurnFromSaved(const Vec3& omega, float dt) {
    Vec3 axis = omega;
    float rate = Vec3NormalizeInto(axis, omega);
    if (rate < kSpinFloor) return false;
    Quat delta;
    delta.SetAxisAngle(axis, rate * kRadiansToDegrees * dt);
    QuatMultiply(orientation, delta, savedOrientation);
    RebuildWorldInertia();
    return true;
}

// Builds on the saved momenta, so changes made to the present ones since SaveState are replaced.
// It runs after the turn because the angular velocity needs the new inverseWorldInertia. Clearing
// the sums makes a force count for one integration.
void RigidBody::IntegrateMomenta(float dt) {
    linearMomentum = Add(savedLinearMomentum, Scale(forceSum, dt));
    angularMomentum = Add(savedAngularMomentum, Scale(torqueSum, dt));
    velocity = Scale(linearMomentum, inverseMass);
    angularVelocity = Times(angularMomentum, inverseWorldInertia);
    forceSum = MakeVec3(0.0f, 0.0f, 0.0f);
    torqueSum = MakeVec3(0.0f, 0.0f, 0.0f);
    impulseFlag = 0;
    if (movedFlag) UpdateCableEnds();
}

void RigidBody::SaveAndIntegrate(float dt) {
    SaveState();
    MoveLinearFromSaved(savedVelocity, dt);
    if (!IsZeroVector(savedAngularVelocity)) {
        if (TurnFromSaved(savedAngularVelocity, dt)) {
            movedFlag = 1;
        } else {
            // The slow spin is removed from the saved state as well, so IntegrateMomenta starts
            // from zero and just the new torque can turn the body.
            savedAngularMomentum = MakeVec3(0.0f, 0.0f, 0.0f);
            savedAngularVelocity = MakeVec3(0.0f, 0.0f, 0.0f);
        }
    }
    IntegrateMomenta(dt);
}

void RigidBody::IntegrateFromSaved(float dt) {
    MoveLinearFromSaved(velocity, dt);
    if (!IsZeroVector(angularVelocity)) {
        // Below the floor the spin is dropped; the momenta are recomputed just below.
        TurnFromSaved(angularVelocity, dt);
        movedFlag = 1;
    }
    IntegrateMomenta(dt);
}

// Redoes the move with the present velocities and without integrating forces, so momenta changed
// by impulses stay in effect.
void RigidBody::MoveFromSaved(float dt) {
    MoveLinearFromSaved(velocity, dt);
    if (IsZeroVector(angularVelocity)) {
        impulseFlag = 0;
        if (movedFlag) UpdateCableEnds();
        return;
    }
    if (!TurnFromSaved(angularVelocity, dt)) {
        angularMomentum = MakeVec3(0.0f, 0.0f, 0.0f);
        angularVelocity = MakeVec3(0.0f, 0.0f, 0.0f);
    }
    movedFlag = 1;
    impulseFlag = 0;
    UpdateCableEnds();
}

void RigidBody::RotateBy(const Vec3& axis, float degrees) {
    Quat delta;
    delta.SetAxisAngle(axis, degrees);
    Quat turned;
    QuatMultiply(turned, delta, orientation);
    orientation = turned;
    RebuildWorldInertia();
    movedFlag = 1;
    UpdateCableEnds();
}

// Expects a unit quaternion, since WorldToLocal uses the transposed rotation as its inverse.
void RigidBody::SetOrientation(const Quat& quat) {
    orientation = quat;
    RebuildWorldInertia();
    movedFlag = 1;
    UpdateCableEnds();
}

// The sums are cleared too; a force still pending would otherwise set the body moving at the next
// integration.
void RigidBody::Stop() {
    Vec3 zero = MakeVec3(0.0f, 0.0f, 0.0f);
    velocity = zero;
    angularVelocity = zero;
    linearMomentum = zero;
    angularMomentum = zero;
    forceSum = zero;
    torqueSum = zero;
    UpdateCableEnds();
}

// Takes the other body's velocities but derives the momenta from this body's own mass and inertia.
// An inverse of 0.25 becomes 4, and a zero stays 0 to avoid the division. rotation must be
// current, so CopyState rebuilds it first.
void RigidBody::CopyVelocities(const RigidBody* other) {
    velocity = other->velocity;
    linearMomentum = Scale(velocity, mass);
    angularVelocity = other->angularVelocity;
    Mat3 bodyInertia{};
    for (int i = 0; i < 3; ++i) {
        float inverse = inverseBodyInertia.m[i * 4];
        bodyInertia.m[i * 4] = inverse != 0.0f ? 1.0f / inverse : 0.0f;
    }
    Mat3 transposed;
    Mat3Transpose(transposed, rotation);
    Mat3 partial;
    Mat3Multiply(partial, transposed, bodyInertia);
    Mat3 worldInertia;
    Mat3Multiply(worldInertia, partial, rotation);
    angularMomentum = Times(angularVelocity, worldInertia);
}

void RigidBody::CopyState(const RigidBody* other) {
    position = other->position;
    orientation = other->orientation;
    RebuildWorldInertia();
    CopyVelocities(other);
    SaveState();
    UpdateCableEnds();
    forceSum = MakeVec3(0.0f, 0.0f, 0.0f);
    torqueSum = MakeVec3(0.0f, 0.0f, 0.0f);
}

void RigidBody::ScaleLinearMomentum(float f) {
    linearMomentum = Scale(linearMomentum, f);
    velocity = Scale(linearMomentum, inverseMass);
    UpdateCableEnds();
}

void RigidBody::ScaleAngularMomentum(float f) {
    angularMomentum = Scale(angularMomentum, f);
    angularVelocity = Times(angularMomentum, inverseWorldInertia);
    UpdateCableEnds();
}

// Changes the spin alone; the linear momentum stays. t is the sliding direction and s its speed.
// With s = 2, k = 0.5 and factor 0.8, jt is -0.2 * 2 / 0.5 = -0.8, against the sliding; a factor
// of 1 changes nothing.
void RigidBody::ApplySpinFriction(const ContactRecord* contact, float factor) {
    const Vec3& n = contact->normal;
    Vec3 r = Sub(contact->point, savedPosition);
    Vec3 u = Add(Cross(angularVelocity, r), velocity);
    Vec3 t = Sub(u, Scale(n, Dot(n, u)));
    float s = Vec3Normalize(t);
    float k = AngularTerm(r, t, inverseWorldInertia) + inverseMass;
    // Nothing slides (or nothing can respond): no impulse rather than 0/0.
    float jt = (s != 0.0f && k != 0.0f) ? (factor - 1.0f) * s / k : 0.0f;
    angularMomentum = Add(angularMomentum, Cross(r, Scale(t, jt)));
    velocity = Scale(linearMomentum, inverseMass);
    angularVelocity = Times(angularMomentum, inverseWorldInertia);
    impulseFlag = 1;
    UpdateCableEnds();
}

// A negative vn means the bodies approach along the normal; otherwise it returns 0 and leaves the
// record alone. Results are added to the record, with opposite signs for the two bodies. For
// inverse masses of 0.5, no angular terms, vn = -3 and e = 0.5, j is 4.5: the relative speed
// changes by 4.5, from -3 to 1.5.
int ComputeContactImpulse(RigidBody* a, RigidBody* b, ContactRecord* contact, float e) {
    const Vec3& n = contact->normal;
    Vec3 r1 = Sub(contact->point, a->savedPosition);
    Vec3 r2 = Sub(contact->point, b->savedPosition);
    Vec3 u1 = Add(Cross(a->angularVelocity, r1), a->velocity);
    Vec3 u2 = Add(Cross(b->angularVelocity, r2), b->velocity);
    float vn = Dot(n, Sub(u1, u2));
    if (vn >= 0.0f) return 0;
    float k1 = AngularTerm(r1, n, a->inverseWorldInertia);
    float k2 = AngularTerm(r2, n, b->inverseWorldInertia);
    float denominator = k2 + (b->inverseMass + a->inverseMass) + k1;
    // Two bodies without mass cannot respond: no impulse instead of a division by zero.
    if (!(denominator > 0.0f)) return 0;
    float j = -(1.0f + e) * vn / denominator;
    contact->impulseMagnitude = j;
    Vec3 impulse = Scale(n, j);
    contact->firstLinear = Add(contact->firstLinear, impulse);
    contact->firstAngular = Add(contact->firstAngular, Cross(r1, impulse));
    contact->secondLinear = Sub(contact->secondLinear, impulse);
    contact->secondAngular = Sub(contact->secondAngular, Cross(r2, impulse));
    return 1;
}

namespace {

int SetSingleImpulse(ContactRecord* contact, const Vec3& r, float j) {
    contact->impulseMagnitude = j;
    Vec3 impulse = Scale(contact->normal, j);
    contact->firstLinear = impulse;
    contact->firstAngular = Cross(r, impulse);
    return 1;
}

} // namespace

// The other side has no response of its own, so just this body's terms divide. The result
// overwrites the record's first impulse instead of adding to it.
int ComputeStaticContactImpulse(RigidBody* a, ContactRecord* contact, float e) {
    const Vec3& n = contact->normal;
    Vec3 r = Sub(contact->point, a->savedPosition);
    Vec3 u = Add(Cross(a->angularVelocity, r), a->velocity);
    float vn = Dot(n, u);
    if (vn >= 0.0f) return 0;
    float denominator = AngularTerm(r, n, a->inverseWorldInertia) + a->inverseMass;
    if (!(denominator > 0.0f)) return 0;
    return SetSingleImpulse(contact, r, -(1.0f + e) * vn / denominator);
}

// Measures against the surface's velocity and has no bounce: vn = -2 with k = 0.5 gives 4, just
// enough to end the approach. The offset is taken from the present position, not the saved one.
int ComputeMovingContactImpulse(RigidBody* a, ContactRecord* contact, const Vec3& surfaceVelocity) {
    const Vec3& n = contact->normal;
    Vec3 r = Sub(contact->point, a->position);
    Vec3 u = Sub(Add(Cross(a->angularVelocity, r), a->velocity), surfaceVelocity);
    float vn = Dot(n, u);
    if (vn >= 0.0f) return 0;
    float k = AngularTerm(r, n, a->inverseWorldInertia) + a->inverseMass;
    if (!(k > 0.0f)) return 0;
    return SetSingleImpulse(contact, r, -vn / k);
}
