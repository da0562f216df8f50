#include "world/rigidBody.h"

#include "world/cableEnd.h"
#include "world/collision.h"
#include "world/worldFixture.h"

namespace {

class RigidBodyTest : public WorldTest {};

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// One scheduler tick of the midpoint rule under a constant world force.
void Tick(RigidBody& body, const Vec3& force) {
    body.ApplyForceAtPoint(force, body.position);
    body.SaveAndIntegrate(1.0f / 120.0f);
    body.ApplyForceAtPoint(force, body.position);
    body.IntegrateFromSaved(1.0f / 60.0f);
}

} // namespace

TEST_F(RigidBodyTest, UnitCubeOfMassSixHasUnitInverseInertia) {
    RigidBody body;
    body.SetMassAndInertia(6.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(body.inverseBodyInertia.m[i], (i % 4 == 0) ? 1.0f : 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(body.inverseMass, 1.0f / 6.0f);
}

TEST_F(RigidBodyTest, BodyAtRestStaysExactlyWhereItIs) {
    RigidBody body;
    body.SetMassAndInertia(2.0f, 1.0f, 2.0f, 3.0f);
    body.position = {100.25f, 3.5f, 7.0f};
    Quat start = body.orientation;
    for (int i = 0; i < 10; ++i) Tick(body, {0, 0, 0});
    EXPECT_EQ(body.position.x, 100.25f);
    EXPECT_EQ(body.position.y, 3.5f);
    EXPECT_EQ(body.position.z, 7.0f);
    EXPECT_EQ(body.orientation.w, start.w);
    EXPECT_EQ(body.movedFlag, 0);
}

TEST_F(RigidBodyTest, FreeFallFollowsHalfGTSquared) {
    RigidBody body;
    body.SetMassAndInertia(3.0f, 1.0f, 1.0f, 1.0f);
    body.position = {0, 0, 100};
    const float g = -9.8f;
    for (int i = 0; i < 60; ++i) Tick(body, {0, 0, g * body.mass});
    // The midpoint rule is exact for a constant force: after one second z = 100 + g / 2.
    EXPECT_NEAR(body.position.z, 100.0f + 0.5f * g, 1e-3f);
    EXPECT_NEAR(body.velocity.z, g, 1e-4f);
    EXPECT_EQ(body.movedFlag, 1);
}

TEST_F(RigidBodyTest, FreeSpinTurnsAtConstantRate) {
    RigidBody body;
    body.SetMassAndInertia(6.0f, 1.0f, 1.0f, 1.0f);
    const float rate = 3.14159265f; // half a turn per second about Z
    body.ApplyImpulse({0, 0, 0}, {0, 0, rate});
    ExpectNear(body.angularVelocity, {0, 0, rate}, 1e-6f);
    for (int i = 0; i < 30; ++i) Tick(body, {0, 0, 0});
    // Half a second: a quarter turn, so forward (+Y) points to -X.
    Vec3 forward;
    body.GetForwardAxis(&forward);
    ExpectNear(forward, {-1, 0, 0}, 1e-3f);
    EXPECT_NEAR(body.orientation.w, 0.70710678f, 1e-3f);
}

TEST_F(RigidBodyTest, ImpulseAtAnOffsetGivesSpinAndVelocity) {
    RigidBody body;
    body.SetMassAndInertia(6.0f, 1.0f, 1.0f, 1.0f);
    body.position = {1, 2, 3};
    body.ApplyImpulseAtPoint({0, 6, 0}, {2, 2, 3}); // 1 unit along +X from the centre
    ExpectNear(body.velocity, {0, 1, 0}, 1e-6f);
    // L = r x J = (1,0,0) x (0,6,0) = (0,0,6); unit inverse inertia.
    ExpectNear(body.angularVelocity, {0, 0, 6}, 1e-6f);
    EXPECT_EQ(body.impulseFlag, 1);
    Vec3 pointVelocity;
    body.GetPointVelocity(&pointVelocity, {2, 2, 3});
    ExpectNear(pointVelocity, {0, 7, 0}, 1e-5f);
}

TEST_F(RigidBodyTest, SpinBelowTheFloorIsDroppedLeavingOnlyTheTickTorque) {
    RigidBody body;
    body.SetMassAndInertia(6.0f, 1.0f, 1.0f, 1.0f);
    body.ApplyImpulse({0, 0, 0}, {0, 0, 0.00005f});
    body.ApplyForceAtPoint({0, 1, 0}, {1, 0, 0}); // torque (0, 0, 1)
    body.SaveAndIntegrate(1.0f / 120.0f);
    EXPECT_EQ(body.savedAngularMomentum.z, 0.0f);
    EXPECT_FLOAT_EQ(body.angularMomentum.z, 1.0f / 120.0f);
    EXPECT_EQ(body.orientation.w, 1.0f);
}

TEST_F(RigidBodyTest, WorldInertiaFollowsTheBodyAxesAndMomentumRoundTrips) {
    RigidBody body;
    body.SetMassAndInertia(12.0f, 1.0f, 2.0f, 3.0f); // inverse diag 1/13, 1/10, 1/5
    body.RotateBy({0, 0, 1}, 90.0f);                 // body X now lies along world Y
    Vec3 right;
    body.GetRightAxis(&right);
    ExpectNear(right, {0, 1, 0}, 1e-5f);
    // A push of angular momentum about world Y spins the body about its own X axis.
    body.ApplyImpulse({0, 0, 0}, {0, 13, 0});
    ExpectNear(body.angularVelocity, {0, 1, 0}, 1e-4f);
    // Copying the spin into an equal body gives back the same angular momentum.
    RigidBody copy;
    copy.SetMassAndInertia(12.0f, 1.0f, 2.0f, 3.0f);
    copy.CopyState(&body);
    ExpectNear(copy.angularMomentum, body.angularMomentum, 1e-3f);
    ExpectNear(copy.position, body.position, 0.0f);
    EXPECT_EQ(copy.savedPosition.x, copy.position.x);
    // Turned about a tilted axis too.
    body.RotateBy({1, 0, 0}, 30.0f);
    body.Stop();
    body.ApplyImpulse({0, 0, 0}, {1, 2, 3});
    copy.CopyState(&body);
    ExpectNear(copy.angularMomentum, {1, 2, 3}, 1e-3f);
}

TEST_F(RigidBodyTest, HeadOnElasticContactExchangesVelocities) {
    RigidBody a, b;
    a.SetMassAndInertia(6.0f, 1.0f, 1.0f, 1.0f);
    b.SetMassAndInertia(6.0f, 1.0f, 1.0f, 1.0f);
    a.position = {10, 0, 0};
    b.position = {8, 0, 0};
    a.ApplyImpulse({-6, 0, 0}, {0, 0, 0}); // a moves towards b at 1
    b.ApplyImpulse({12, 0, 0}, {0, 0, 0}); // b moves towards a at 2
    a.SaveState();
    b.SaveState();
    ContactRecord forA;
    forA.point = {9, 0, 0};
    forA.normal = {1, 0, 0}; // from b towards a
    ASSERT_EQ(ComputeContactImpulse(&a, &b, &forA, 1.0f), 1);
    ContactRecord forB;
    forB.point = {9, 0, 0};
    forB.normal = {-1, 0, 0};
    ASSERT_EQ(ComputeContactImpulse(&b, &a, &forB, 1.0f), 1);
    a.ApplyImpulse(forA.firstLinear, forA.firstAngular);
    b.ApplyImpulse(forB.firstLinear, forB.firstAngular);
    ExpectNear(a.velocity, {2, 0, 0}, 1e-5f);
    ExpectNear(b.velocity, {-1, 0, 0}, 1e-5f);
    ExpectNear(a.angularVelocity, {0, 0, 0}, 1e-6f);
    // Now they separate: no further impulse from any solver.
    ContactRecord again = forA;
    again.ClearImpulses();
    EXPECT_EQ(ComputeContactImpulse(&a, &b, &again, 1.0f), 0);
    EXPECT_EQ(again.impulseMagnitude, 0.0f);
    EXPECT_EQ(ComputeStaticContactImpulse(&a, &again, 1.0f), 0);
    EXPECT_EQ(ComputeMovingContactImpulse(&a, &again, {0, 0, 0}), 0);
}

TEST_F(RigidBodyTest, StaticAndMovingSurfacesStopTheApproach) {
    RigidBody body;
    body.SetMassAndInertia(6.0f, 1.0f, 1.0f, 1.0f);
    body.position = {5, 5, 1};
    body.ApplyImpulse({0, 0, -12}, {0, 0, 0}); // falling at 2
    body.SaveState();
    ContactRecord floor;
    floor.point = {5, 5, 0};
    floor.normal = {0, 0, 1};
    ASSERT_EQ(ComputeStaticContactImpulse(&body, &floor, 0.5f), 1);
    // Through the centre: j = -(1 + e) vn m = 18.
    EXPECT_NEAR(floor.impulseMagnitude, 18.0f, 1e-4f);
    body.ApplyImpulse(floor.firstLinear, floor.firstAngular);
    EXPECT_NEAR(body.velocity.z, 1.0f, 1e-5f);

    ContactRecord moving;
    moving.point = {5, 5, 2};
    moving.normal = {0, 0, -1};
    ASSERT_EQ(ComputeMovingContactImpulse(&body, &moving, {0, 0, -1}), 1);
    body.ApplyImpulse(moving.firstLinear, moving.firstAngular);
    EXPECT_NEAR(body.velocity.z, -1.0f, 1e-5f); // moves with the surface
}

TEST_F(RigidBodyTest, MasslessBodiesGetNoImpulseInsteadOfNaN) {
    RigidBody a, b;
    a.velocity = {-1, 0, 0};
    a.inverseBodyInertia = Mat3{{0, 0, 0, 0, 0, 0, 0, 0, 0}};
    b.inverseBodyInertia = a.inverseBodyInertia;
    a.RebuildWorldInertia();
    b.RebuildWorldInertia();
    ContactRecord contact;
    contact.normal = {1, 0, 0};
    EXPECT_EQ(ComputeContactImpulse(&a, &b, &contact, 1.0f), 0);
    EXPECT_EQ(ComputeStaticContactImpulse(&a, &contact, 1.0f), 0);
    EXPECT_EQ(contact.impulseMagnitude, 0.0f);
}

TEST_F(RigidBodyTest, SpinFrictionSlowsTheSpinButNeverTheVelocity) {
    RigidBody body;
    body.SetMassAndInertia(6.0f, 1.0f, 1.0f, 1.0f);
    body.position = {5, 5, 0.5f};
    body.ApplyImpulse({6, 0, 0}, {0, 3, 0});
    body.SaveState();
    ContactRecord contact;
    contact.point = {5, 5, 0};
    contact.normal = {0, 0, 1};
    Vec3 before = body.velocity;
    float spin = body.angularVelocity.y;
    body.ApplySpinFriction(&contact, 0.5f);
    ExpectNear(body.velocity, before, 0.0f);
    EXPECT_LT(std::abs(body.angularVelocity.y), std::abs(spin));
    // A contact point that does not slide leaves the spin alone.
    RigidBody still;
    still.SetMassAndInertia(6.0f, 1.0f, 1.0f, 1.0f);
    still.SaveState();
    still.ApplySpinFriction(&contact, 0.5f);
    ExpectNear(still.angularMomentum, {0, 0, 0}, 0.0f);
}

TEST_F(RigidBodyTest, MoveFromSavedUsesTheNewVelocityAndKeepsTheMomenta) {
    RigidBody body;
    body.SetMassAndInertia(6.0f, 1.0f, 1.0f, 1.0f);
    body.position = {10, 10, 10};
    body.SaveState();
    body.position = {11, 10, 10};            // where the step had taken it
    body.ApplyImpulse({0, 6, 0}, {0, 0, 0}); // a contact: now moving along +y at 1
    body.MoveFromSaved(1.0f / 60.0f);
    ExpectNear(body.position, {10, 10.0f + 1.0f / 60.0f, 10}, 1e-6f);
    EXPECT_EQ(body.movedFlag, 1);
    EXPECT_EQ(body.impulseFlag, 0);
    ExpectNear(body.linearMomentum, {0, 6, 0}, 0.0f);
    body.ScaleLinearMomentum(0.5f);
    ExpectNear(body.velocity, {0, 0.5f, 0}, 1e-7f);
}

TEST_F(RigidBodyTest, CableEndsRideOnATurningBody) {
    RigidBody body;
    body.SetMassAndInertia(6.0f, 1.0f, 1.0f, 1.0f);
    body.position = {20, 20, 1};
    CableEnd end;
    end.worldPoint = {21, 20, 1}; // one unit to the right
    end.AttachAtWorldPoint(&body);
    body.AddAttachment(&end);
    ExpectNear(end.localPoint, {1, 0, 0}, 1e-6f);
    body.RotateBy({0, 0, 1}, 90.0f); // right turns to +y
    ExpectNear(end.worldPoint, {20, 21, 1}, 1e-5f);
    Vec3 local;
    body.WorldToLocal(&local, end.worldPoint);
    ExpectNear(local, {1, 0, 0}, 1e-5f);
    // Spinning about Z, the end moves at omega x r.
    body.ApplyImpulse({0, 0, 0}, {0, 0, 2});
    ExpectNear(end.worldVelocity, {-2, 0, 0}, 1e-5f);
    body.RemoveAttachment(&end);
}
