/*
 * Checks what a cable spool hands to its first taker, what it leaves for a second, and how high
 * its two collision shapes reach. The fixture empties the global spool list and message box after
 * each test.
 */
#include "world/objectsFixture.h"

#include <cstdint>

#include "match/frontServices.h"
#include "match/referee.h"
#include "world/frontServices.h"
#include "world/spool.h"

namespace {

class SpoolTest : public ObjectsTest {
protected:
    // The loop ends only because deleting a spool also takes it off the list, which moves the head
    // on.
    void TearDown() override {
        while (ListNode* node = gSpools.head) delete node;
        delete gMessageBox;
        gMessageBox = nullptr;
        ObjectsTest::TearDown();
    }
};

TEST_F(SpoolTest, TakingHandsOverTheKindsTheSmallerUsesAndTheName) {
    // The hook and the cable each limit the uses and the smaller limit wins: cable 4 gives 15 with
    // hook 0 but 1 with hook 2. Hook 3 and out-of-range kinds are taken as kind 0.
    const struct {
        int32_t hook, cable;
        int32_t takenHook, uses;
        bool message;
    } cases[] = {{2, 4, 2, 1, true}, {0, 4, 0, 15, true},     {0, 0, 0, 99999, false},
                 {3, 1, 0, 8, true}, {7, 9, 0, 99999, false}, {-1, -2, 0, 99999, false},
                 {1, 0, 1, 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hook * 10 + c.cable);
        delete gMessageBox;
        gMessageBox = nullptr;
        Spool spool(Vec3{10, 10, 0}, c.cable, c.hook);
        EXPECT_EQ(spool.hookModel->kind, 67 + c.takenHook);
        int32_t cable = -1, hook = -1, uses = -1;
        spool.Take(&cable, &hook, &uses, 1);
        EXPECT_EQ(hook, c.takenHook);
        EXPECT_EQ(uses, c.uses);
        EXPECT_EQ(spool.taken, 1);
        EXPECT_EQ(spool.spoolModel->kind, Spool::kEmptyReelModelKind);
        EXPECT_EQ(spool.hookModel, nullptr);
        EXPECT_EQ(gMessageBox != nullptr, c.message);
        // A second taker gets nothing.
        delete gMessageBox;
        gMessageBox = nullptr;
        spool.Take(&cable, &hook, &uses, 1);
        // uses still held the first taker's number, so the 0 proves that Take wrote it.
        EXPECT_EQ(uses, 0);
        EXPECT_EQ(gMessageBox, nullptr);
    }
    EXPECT_STREQ(kSpoolHookNames[2], "The Claw!");
    EXPECT_STREQ(kSpoolCableNames[4], "Shrinker Line!");
}

TEST_F(SpoolTest, StandsHalfAUnitUpAndCatchesCablesHigherThanItStops) {
    Spool spool(Vec3{10, 10, 0}, 1, 1);
    EXPECT_EQ(spool.position.z, 0.5f);
    EXPECT_EQ(spool.body.base.z, 0.0f);
    EXPECT_EQ(spool.body.height, 1.0f);
    EXPECT_EQ(spool.catcher.height, 3.0f);
    CollisionRay high;
    // At height 2.5 the ray passes over the body, which ends at 1, but stays below the catcher's
    // 3.
    high.Set(Vec3{5, 10, 2.5f}, Vec3{10, 0, 0});
    float distance = 0.0f;
    EXPECT_EQ(spool.catcher.HitByRay(high, &distance), 1);
    EXPECT_EQ(spool.body.HitByRay(high, &distance), 0);
}

} // namespace
