#include "match/rockHit.h"

#include "match/rocketFixture.h"
#include "port/win32/messageBox.h"
#include "world/collision.h"
#include "world/frontServices.h"
#include "world/smoke.h"

#include <string>

namespace {

using RockHitTest = RocketTest;

Vec3 At(const Rocket* rocket, float x, float y, float z) {
    return {rocket->position.x + x, rocket->position.y + y, rocket->position.z + z};
}

} // namespace

TEST_F(RockHitTest, GeometryOfTheTypeGivesBoundariesSpheresAndPoints) {
    Rocket* rocket = MakeRocket(0, {500, 500, 0});
    // Row 0: nose 1.51, tail 1.27, radii 0.31 and 0.18, six spheres, half widths 0.31/0.18,
    // nose top 0.33 and bottom 0.21, tail top 0.25 and bottom 0.1.
    EXPECT_FLOAT_EQ(rocket->sphereFrontOffset, 1.2f);
    EXPECT_FLOAT_EQ(rocket->sphereSpacing, (1.2f - 0.18f + 1.27f) / 5.0f);
    EXPECT_FLOAT_EQ(rocket->noseBoundary, 1.2f + 0.155f);
    EXPECT_FLOAT_EQ(rocket->frontBoundary, 1.51f - 2.78f / 3.0f);
    EXPECT_FLOAT_EQ(rocket->rearBoundary, 2.78f / 3.0f - 1.27f);
    EXPECT_FLOAT_EQ(rocket->restHeight, 0.21f);
    EXPECT_NEAR(rocket->halfDiagonal, 1.3276f, 1e-4f);
    EXPECT_EQ(rocket->pointCount, 8);
    ASSERT_EQ(rocket->sphereCount, 6);
    EXPECT_FLOAT_EQ(rocket->mass, 300.0f);
    // Placed with its lowest floor point on the floor.
    EXPECT_NEAR(rocket->position.z, 0.21f, 1e-5f);

    rocket->UpdateBounds();
    rocket->ComputeWorldBoxes(&rocket->current);
    const CollisionSphere* spheres = rocket->current.spheres;
    EXPECT_FLOAT_EQ(spheres[0].radius, 0.31f);
    // i / count: the last sphere stays short of the tail radius.
    EXPECT_FLOAT_EQ(spheres[5].radius, 0.31f + (0.18f - 0.31f) * 5.0f / 6.0f);
    EXPECT_NEAR(spheres[0].centre.y, rocket->position.y + 1.2f, 1e-4f);
    EXPECT_NEAR(spheres[5].centre.y, rocket->position.y - 1.27f + 0.18f, 1e-4f);

    rocket->ComputeWorldPoints(&rocket->current);
    const Vec3* p = rocket->current.points;
    const Vec3 expected[8] = {At(rocket, -0.31f, 1.51f, -0.21f), At(rocket, 0.31f, 1.51f, -0.21f),
                              At(rocket, 0.18f, -1.27f, -0.1f),  At(rocket, -0.18f, -1.27f, -0.1f),
                              At(rocket, -0.31f, 1.51f, 0.33f),  At(rocket, 0.31f, 1.51f, 0.33f),
                              At(rocket, 0.18f, -1.27f, 0.25f),  At(rocket, -0.18f, -1.27f, 0.25f)};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(p[i].x, expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(p[i].y, expected[i].y, 1e-4f) << i;
        EXPECT_NEAR(p[i].z, expected[i].z, 1e-4f) << i;
    }
    EXPECT_NEAR(rocket->current.box.minZ, rocket->position.z - 0.21f, 1e-5f);
}

TEST_F(RockHitTest, HitZonesByRowAndSide) {
    Rocket* rocket = MakeRocket(0, {500, 500, 0}, 90.0f); // nose along -x
    struct Case {
        float x, y; // cycle space
        int zone;
    };
    const Case cases[] = {
        {0.0f, 1.4f, 0}, {0.2f, 1.355f, 0}, {-0.1f, 1.0f, 1}, {0.1f, 1.0f, 5}, {-0.1f, 0.0f, 2},
        {0.1f, 0.0f, 6}, {-0.1f, -1.0f, 3}, {0.1f, -1.0f, 7}, {0.0f, 0.0f, 2}, // x at most 0 is the
                                                                               // left side
    };
    const Vec3 r = Right(*rocket), f = Forward(*rocket);
    for (const Case& c : cases) {
        Vec3 point = {rocket->position.x + r.x * c.x + f.x * c.y,
                      rocket->position.y + r.y * c.x + f.y * c.y, rocket->position.z};
        EXPECT_EQ(rocket->GetHitZone(point), c.zone) << c.x << ", " << c.y;
    }
}

// A speed change of exactly 1.0 adds 0.005, which is not above the floor of 0.005.
TEST_F(RockHitTest, ContactDamageStartsAboveAUnitSpeedChange) {
    Rocket* rocket = MakeRocket(0);
    ContactRecord contact;
    contact.point = At(rocket, -0.1f, 0.0f, 0.0f); // zone 2
    contact.impulseMagnitude = rocket->mass;
    rocket->DamageFromContact(&contact);
    EXPECT_EQ(rocket->zoneDamage[2], 0.0f);
    contact.impulseMagnitude = rocket->mass * 1.2f;
    rocket->DamageFromContact(&contact);
    EXPECT_FLOAT_EQ(rocket->zoneDamage[2], 1.2f * 0.005f * 0.66f);
}

TEST_F(RockHitTest, ZoneDamageScalesByRowAndHarmsPartsAtHalf) {
    // Type 0: side parts in row 1, exhausts in row 3.
    struct Case {
        int zone;
        float before, amount, after;
        int leftPart, rightPart, leftExhaust, rightExhaust;
    };
    const Case cases[] = {
        {0, 0.4f, 0.9f, 0.4f + 0.9f * 0.33f, 2, 2, 2, 2}, // nose: a third, no part harmed
        {1, 0.4f, 0.2f, 0.4f + 0.2f * 0.66f, 1, 2, 2, 2}, // side-part row: damaged model
        {5, 0.4f, 0.2f, 0.4f + 0.2f * 0.66f, 2, 1, 2, 2},
        {3, 0.4f, 0.2f, 0.6f, 2, 2, 1, 2}, // exhaust row: full amount
        {7, 0.4f, 0.2f, 0.6f, 2, 2, 2, 1},
        {2, 0.4f, 0.2f, 0.4f + 0.2f * 0.66f, 2, 2, 2, 2}, // middle row: nothing to harm
        {1, 0.1f, -0.5f, 0.0f, 2, 2, 2, 2},               // repairs stop at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("zone " + std::to_string(c.zone));
        Rocket* rocket = MakeRocket(0);
        rocket->zoneDamage[c.zone] = c.before;
        rocket->AddZoneDamage(c.amount, c.zone);
        EXPECT_FLOAT_EQ(rocket->zoneDamage[c.zone], c.after);
        EXPECT_EQ(rocket->leftPartState, c.leftPart);
        EXPECT_EQ(rocket->rightPartState, c.rightPart);
        EXPECT_EQ(rocket->leftExhaustState, c.leftExhaust);
        EXPECT_EQ(rocket->rightExhaustState, c.rightExhaust);
        if (c.leftPart == 1) {
            EXPECT_EQ(rocket->leftPartModel->kind, kModelDamagedLeftPart);
        }
        if (c.rightPart == 1) {
            EXPECT_EQ(rocket->rightPartModel->kind, kModelDamagedRightPart);
        }
        if (c.leftExhaust == 1) {
            EXPECT_EQ(rocket->leftExhaustModel->kind, kModelDamagedLeftExhaust);
        }
        delete rocket;
    }
}

// Full damage in the side-part row breaks the hit side's part off and falls back to 0.5 while
// the part tested (the opposite side's) is there; without it the cycle is wrecked.
TEST_F(RockHitTest, SidePartRowBreaksThePartInsteadOfWrecking) {
    Rocket* rocket = MakeRocket(0);
    rocket->zoneDamage[1] = 0.9f;
    rocket->AddZoneDamage(0.2f, 1);
    EXPECT_EQ(rocket->leftPartState, 0);
    EXPECT_EQ(rocket->leftPartModel, nullptr);
    EXPECT_FLOAT_EQ(rocket->zoneDamage[1], 0.5f);
    EXPECT_EQ(rocket->bodyState, 2); // no wreck

    // The left zone tests the right part: with it gone, full damage wrecks the cycle.
    Rocket* other = MakeRocket(0);
    other->BreakOffSidePart(kSideRight);
    other->zoneDamage[1] = 0.9f;
    other->AddZoneDamage(0.2f, 1);
    EXPECT_EQ(other->leftPartState, 0); // the wreck breaks both parts off
    EXPECT_EQ(other->bodyState, 1);
    // Wrecked at 1.0; the break-off takes a quarter, the repair 0.1 x 0.66.
    EXPECT_FLOAT_EQ(other->zoneDamage[1], 0.75f - 0.066f);
}

TEST_F(RockHitTest, ShadowFollowsTheMissingParts) {
    Rocket* leftFirst = MakeRocket(0);
    leftFirst->BreakOffSidePart(kSideLeft);
    EXPECT_EQ(leftFirst->shadowModel->kind, 16);
    leftFirst->BreakOffSidePart(kSideRight);
    EXPECT_EQ(leftFirst->shadowModel->kind, 18);
    Rocket* rightFirst = MakeRocket(0);
    rightFirst->BreakOffSidePart(kSideRight);
    EXPECT_EQ(rightFirst->shadowModel->kind, 17);
    // Breaking a part already gone changes nothing.
    ModelInstance* shadow = rightFirst->shadowModel;
    EXPECT_EQ(rightFirst->BreakOffSidePart(kSideRight), nullptr);
    EXPECT_EQ(rightFirst->shadowModel, shadow);
}

TEST_F(RockHitTest, BothSidesAtOnceIsReportedAndTakenAsTheRight) {
    Rocket* rocket = MakeRocket(0);
    port::win32::ResetShownBoxes();
    rocket->BreakOffSidePart(kSideLeft | kSideRight);
    ASSERT_EQ(port::win32::ShownBoxCount(), 1);
    EXPECT_NE(std::string(port::win32::GetShownBox(0).text).find("rockHit, line 685"),
              std::string::npos);
    EXPECT_EQ(rocket->rightPartState, 0);
    EXPECT_EQ(rocket->leftPartState, 2);
}

TEST_F(RockHitTest, DamageAboveHalfSwapsTheBodyOnceAndRaisesTheSmoke) {
    Rocket* rocket = MakeRocket(0);
    ModelInstance* body = rocket->bodyModel;
    struct Step {
        int zone;
        float amount;
        int smoke;
        int bodyKind;
    };
    // Zone 2 (middle row) takes 0.66 of each amount.
    const Step steps[] = {
        {2, 0.3f, 0, kModelCycleBody},    // 0.198
        {2, 0.1f, 1, kModelCycleBody},    // 0.264
        {2, 0.4f, 2, kModelDamagedBody},  // 0.528: swapped
        {2, 0.4f, 3, kModelDamagedBody},  // 0.792
        {2, -2.0f, 0, kModelDamagedBody}, // repaired, the damaged body stays
        {2, 1.0f, 2, kModelDamagedBody},  // swapped only once
    };
    for (const Step& step : steps) {
        rocket->AddZoneDamage(step.amount, step.zone);
        EXPECT_EQ(rocket->smokeEmitter->level, step.smoke);
        EXPECT_EQ(body->kind, step.bodyKind);
    }
    EXPECT_EQ(rocket->bodyState, 1);
    EXPECT_EQ(rocket->shownBodyState, 1);
    const float levels[][2] = {{0.0f, 0}, {0.2499f, 0}, {0.25f, 1},
                               {0.5f, 2}, {0.75f, 3},   {1.0f, 3}};
    for (const auto& level : levels) {
        EXPECT_EQ(SmokeLevelForDamage(level[0]), static_cast<int>(level[1]));
    }
}

TEST_F(RockHitTest, NegativeAllZoneDamageLowersEveryZoneToZeroAtMost) {
    Rocket* rocket = MakeRocket(0);
    for (int zone = 0; zone < kDamageZoneCount; ++zone) rocket->zoneDamage[zone] = 0.05f * zone;
    rocket->AddDamageAllZones(-0.1f);
    for (int zone = 0; zone < kDamageZoneCount; ++zone) {
        float scale = zone == 0 ? 0.33f : (zone == 3 || zone == 7) ? 1.0f : 0.66f;
        float expected = 0.05f * zone - 0.1f * scale;
        EXPECT_FLOAT_EQ(rocket->zoneDamage[zone], expected < 0.0f ? 0.0f : expected) << zone;
    }
    EXPECT_GT(rocket->zoneDamage[4], 0.0f);
}

// Overload reaches full damage in both exhaust zones of one pass: one wreck, not two.
TEST_F(RockHitTest, OverloadWrecksOncePerCall) {
    Rocket* rocket = MakeRocket(0);
    rocket->AddDamageAllZones(1.0f);
    EXPECT_FLOAT_EQ(rocket->zoneDamage[7], 0.9f);
    EXPECT_FLOAT_EQ(rocket->zoneDamage[3], 0.9f);
    EXPECT_FLOAT_EQ(rocket->zoneDamage[0], 0.33f - 0.1f * 0.33f);
    EXPECT_EQ(rocket->leftPartState, 0);
    EXPECT_EQ(rocket->rightPartState, 0);
    EXPECT_EQ(rocket->leftExhaustState, 1);
    EXPECT_EQ(rocket->bodyState, 1);
}
