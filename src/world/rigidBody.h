// A game object that moves under forces and impulses, integrated by the midpoint rule in
// steps of 1/120 s and 1/60 s from the state saved at the start of each tick.
#pragma once

#include "world/base.h"

struct ContactRecord;

class RigidBody : public GameObject {
public:
    RigidBody();
    ~RigidBody() override;

    void GetForwardAxis(Vec3* out) override;
    void GetUpAxis(Vec3* out) override;
    void GetRightAxis(Vec3* out) override;
    RigidBody* AsRigidBody() override;
    void ApplyForceAtPoint(const Vec3& force, const Vec3& point) override;
    void GetPointVelocity(Vec3* out, const Vec3& point) override;
    void WorldToLocal(Vec3* out, const Vec3& point) override;
    void LocalToWorld(Vec3* out, const Vec3& point) override;
    // The body's axes in the world: the rows of its rotation.
    Vec3 RightAxis() const { return rotation.Row(0); }
    Vec3 ForwardAxis() const { return rotation.Row(1); }
    Vec3 UpAxis() const { return rotation.Row(2); }

    // A solid box of sides a, b, c along X, Y, Z.
    void SetMassAndInertia(float newMass, float a, float b, float c);
    void ApplyImpulse(const Vec3& linear, const Vec3& angular);
    void ApplyImpulseAtPoint(const Vec3& impulse, const Vec3& point);
    void SaveState();
    // Half step: saves the state, then advances from it with the saved velocities.
    void SaveAndIntegrate(float dt);
    // Full step from the saved state with the current (midpoint) velocities.
    void IntegrateFromSaved(float dt);
    // Moves from the saved state with the current velocities; momenta stay.
    void MoveFromSaved(float dt);
    void RotateBy(const Vec3& axis, float degrees);
    void SetOrientation(const Quat& quat);
    void Stop();
    void CopyVelocities(const RigidBody* other);
    void CopyState(const RigidBody* other);
    void ScaleLinearMomentum(float f);
    void ScaleAngularMomentum(float f);
    // Slows the spin that makes the contact point slide; never changes the velocity.
    void ApplySpinFriction(const ContactRecord* contact, float factor);
    // Inverse world inertia (and rotation) from the orientation.
    void RebuildWorldInertia();
    // The current collision state takes the body's pose and the box, and the sweep box spans
    // the tick. The derived spheres go stale; with allShapes the points and segments too.
    void RenewBounds(const CollisionBox& box, bool allShapes);

    float mass = 0.0f;
    float inverseMass = 0.0f;
    Mat3 inverseBodyInertia{};
    Quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 linearMomentum{};
    Vec3 angularMomentum{};
    Mat3 inverseWorldInertia{};
    // Rows: the body's right (X), forward (Y) and up (Z) axes in the world.
    Mat3 rotation{};
    Vec3 angularVelocity{};
    Vec3 forceSum{};
    Vec3 torqueSum{};
    int32_t impulseFlag = 0;
    int32_t movedFlag = 0;
    Vec3 savedPosition{};
    Quat savedOrientation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 savedLinearMomentum{};
    Vec3 savedAngularMomentum{};
    Mat3 savedInverseWorldInertia{};
    Mat3 savedRotation{};
    Vec3 savedVelocity{};
    Vec3 savedAngularVelocity{};

private:
    // Position from the saved one with velocity v; sets the moved flag.
    void MoveLinearFromSaved(const Vec3& v, float dt);
    // Turns the saved orientation by omega over dt; false when the spin is below the floor.
    bool TurnFromSaved(const Vec3& omega, float dt);
    void IntegrateMomenta(float dt);
};

// Impulse between two bodies meeting at the contact (normal from b towards a), with
// restitution e; 1 when they approach, the impulses then added into the contact record.
int ComputeContactImpulse(RigidBody* a, RigidBody* b, ContactRecord* contact, float e);
// The same against an immovable surface; the impulses are set.
int ComputeStaticContactImpulse(RigidBody* a, ContactRecord* contact, float e);
// Against a moving surface point, without restitution.
int ComputeMovingContactImpulse(RigidBody* a, ContactRecord* contact, const Vec3& surfaceVelocity);
