/*
 * Checks how a gate is built from its record and when a movement counts as passing it. GateAt
 * describes a gate along x with pillars at x = 100 and x = 110 on y = 100, and the tests vary its
 * heading, type or pillars. Crossing has two stages: FindCrossed compares the sweep box with the
 * gate's bounds, and SegmentCrosses then decides on the exact line between the pillars.
 */
#include "world/objectsFixture.h"

#include "world/frontServices.h"
#include "world/gate.h"
#include "world/pillar.h"

#include <cmath>

namespace {

GateRecord GateAt(float heading = 0.0f, int32_t type = 0, int32_t number = 1) {
    GateRecord record;
    record.position = Vec3{105, 100, 0};
    record.heading = heading;
    record.number = number;
    record.type = type;
    record.pillarA.position = Vec3{100, 100, 0};
    record.pillarA.type = 1;
    record.pillarB.position = Vec3{110, 100, 0};
    record.pillarB.type = 1;
    return record;
}

CollisionBox SweepOf(const Vec3& a, const Vec3& b) {
    CollisionBox box;
    box.SetFromPoints(a, b);
    return box;
}

} // namespace

using GateTest = ObjectsTest;

// A segment that starts on the line counts and one that ends on it does not. A rider who stops at
// y = 100 and then goes on to 101 is therefore counted once, on the second step, and not twice.
TEST_F(GateTest, CrossingsOfTheGateLine) {
    Gate* gate = Gate::CreateFromRecord(GateAt());
    ASSERT_NE(gate, nullptr);
    EXPECT_FLOAT_EQ(gate->direction.x, 1.0f);
    const struct {
        Vec3 from, to;
        int crossed;
    } cases[] = {
        {{105, 99, 0}, {105, 101, 0}, 1},                                  // either way
        {{105, 101, 0}, {105, 99, 0}, 1},  {{99, 99, 0}, {99, 101, 0}, 0}, // behind pillar A
        {{112, 99, 0}, {112, 101, 0}, 0},                                  // beyond pillar B
        {{105, 99, 0}, {105, 100, 0}, 0},                                  // ends on the line
        {{105, 100, 0}, {105, 101, 0}, 1},                                 // starts on it
        {{105, 100, 0}, {105, 99, 0}, 1},  {{105, 99, 0}, {106, 99.5f, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y);
        EXPECT_EQ(gate->SegmentCrosses(c.from, c.to), c.crossed);
        EXPECT_EQ(Gate::FindCrossed(SweepOf(c.from, c.to), c.from, c.to),
                  c.crossed ? gate : nullptr);
    }
    // A sweep box away from the gate's bounds never reaches the line test.
    EXPECT_EQ(Gate::FindCrossed(SweepOf({300, 300, 0}, {301, 301, 0}), {105, 99, 0}, {105, 101, 0}),
              nullptr);
}

// With type 10 the second pillar of the record is not built. distanceB equals distanceA, which
// leaves no span between them, so even a segment straight through the pillar at x = 100 does not
// count.
TEST_F(GateTest, SinglePillarGateIsNeverCrossed) {
    GateRecord record = GateAt(0, 10, 3);
    Gate* gate = Gate::CreateFromRecord(record);
    EXPECT_EQ(gate->pillarB, nullptr);
    EXPECT_FLOAT_EQ(gate->distanceB, gate->distanceA);
    EXPECT_EQ(gate->SegmentCrosses({100, 99, 0}, {100, 101, 0}), 0);
    EXPECT_EQ(Gate::FindByNumber(3), gate);
    EXPECT_EQ(Gate::FindByNumber(4), nullptr);
}

// Type 6 turns the pillars a quarter to either side of the heading: 30 - 90 = -60 for A and 30 +
// 90 = 120 for B. Type 0 gives pillar A the heading unchanged.
TEST_F(GateTest, TurnedPillarsAndCentre) {
    Gate* turned = Gate::CreateFromRecord(GateAt(30, 6));
    EXPECT_FLOAT_EQ(turned->pillarA->angles.z, -60.0f);
    EXPECT_FLOAT_EQ(turned->pillarB->angles.z, 120.0f);
    EXPECT_EQ(turned->pillarA->owner, turned);
    Gate* plain = Gate::CreateFromRecord(GateAt(30, 0));
    EXPECT_FLOAT_EQ(plain->pillarA->angles.z, 30.0f);
    Vec3 centre;
    plain->GetCentre(&centre);
    EXPECT_FLOAT_EQ(centre.x, 105.0f);
    EXPECT_FLOAT_EQ(centre.y, 100.0f);
    // The bounds are open upwards in effect, so height does not keep a sweep from reaching the
    // line test.
    EXPECT_FLOAT_EQ(plain->bounds.maxZ, 9999999.0f);
}

// With both pillars on one point there is no length to divide by. The direction must stay zero
// instead of becoming NaN, and a segment right through that point is not a crossing.
TEST_F(GateTest, GateWithoutLengthHasNoDirection) {
    GateRecord record = GateAt();
    record.position = record.pillarA.position;
    record.pillarB.position = record.pillarA.position;
    Gate* gate = Gate::CreateFromRecord(record);
    EXPECT_EQ(gate->direction.x, 0.0f);
    EXPECT_EQ(gate->direction.y, 0.0f);
    EXPECT_FALSE(std::isnan(gate->direction.x));
    EXPECT_EQ(gate->SegmentCrosses({99, 99, 0}, {101, 101, 0}), 0);
}

// Switching off a gate that is not lit must do no harm, so the test begins with that.
TEST_F(GateTest, HighlightLightsBothPillars) {
    Gate* gate = Gate::CreateFromRecord(GateAt());
    gate->SetHighlight(0);
    EXPECT_EQ(gate->pillarA->lit, 0);
    gate->SetHighlight(1);
    EXPECT_EQ(gate->highlighted, 1);
    EXPECT_EQ(gate->pillarA->mainModel->kind, 108);
    EXPECT_EQ(gate->pillarB->mainModel->kind, 108);
    gate->SetHighlight(0);
    EXPECT_EQ(gate->pillarB->lit, 0);
}

TEST_F(GateTest, BannerGateBuildsBannerAndStrip) {
    Gate* gate = Gate::CreateFromRecord(GateAt(0, 9));
    ASSERT_NE(gate->bannerModel, nullptr);
    EXPECT_EQ(gate->bannerModel->variant, 2);
    ASSERT_NE(gate->stripModel, nullptr);
    EXPECT_EQ(gate->stripModel->variant, 3);
    EXPECT_EQ(Gate::CreateFromRecord(GateAt(0, 0))->bannerModel, nullptr);
}

// A kind of -1 means no cable in that place: the value is kept, but the cable pointer stays null.
TEST_F(GateTest, CableGateKeepsItsKinds) {
    GateRecord record = GateAt(0, 2);
    record.cableKinds[0] = 1;
    record.cableKinds[1] = -1;
    record.cableKinds[2] = 3;
    Gate* gate = Gate::CreateFromRecord(record);
    EXPECT_EQ(gate->cableKinds[0], 1);
    EXPECT_EQ(gate->cableKinds[1], -1);
    EXPECT_EQ(gate->cables[1], nullptr);
    EXPECT_EQ(gate->cableKinds[2], 3);
}
