// A debris piece held by a cable: it neither rests nor expires while held; at each expiry its
// cables are cut and it lives on for another 300 ticks.
#include "match/cableFixture.h"

#include "world/debris.h"

TEST_F(CableTest, AHeldPieceLivesOnAndItsCablesAreCutAtEachExpiry) {
    GameObject* anchor = MakeAnchor(Vec3{90.0f, 100.0f, 1.0f});
    Debris* part = Debris::SpawnFromPart(nullptr, anchor, 0.0f);
    ASSERT_NE(part, nullptr);
    // At rest on the floor: a free piece would go now.
    part->position = Vec3{100.0f, 100.0f, 0.2f};
    part->velocity = Vec3{};
    part->expiry = gTickCount + 10;
    Cable* cable =
        Cable::Create(0, nullptr, EndAt(anchor, anchor->position), EndAt(part, part->position));
    ASSERT_NE(cable, nullptr);
    ASSERT_GT(part->attachmentCount, 0);
    part->CollideWithWorld();
    EXPECT_EQ(part->killed, 0);
    EXPECT_EQ(cable->killed, 0);

    gTickCount = part->expiry;
    part->CollideWithWorld();
    EXPECT_EQ(cable->killed, 1);
    EXPECT_EQ(part->killed, 0);
    EXPECT_EQ(part->expiry, gTickCount + 300);

    // Once the cable is gone the piece at rest goes at once.
    PurgeKilledObjects();
    EXPECT_EQ(part->attachmentCount, 0);
    part->CollideWithWorld();
    EXPECT_EQ(part->killed, 1);
    PurgeKilledObjects();
    EXPECT_EQ(gDebris.head, nullptr);
}
