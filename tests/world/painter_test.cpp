#include "world/objectsFixture.h"

#include <cstdint>

#include "front/models/modelCache.h"
#include "front/models/modelInstance.h"
#include "front/models/modelKinds.h"
#include "platform/core/ptrArray.h"
#include "platform/worldServices.h"
#include "support/modelEnvironment.h"
#include "world/frontServices.h"
#include "world/levelFormat.h"
#include "world/painter.h"

namespace {

class PainterTest : public ObjectsTest {
protected:
    void TearDown() override {
        while (ListNode* node = gPainters.head) delete node;
        ObjectsTest::TearDown();
    }
    static Painter* Make(int32_t spec, int32_t idle = 500, int32_t spray = 1300,
                         int32_t cycles = 999, int32_t offset = 0) {
        PainterRecord record;
        record.position = Vec3{50.0f, 50.0f, 0.0f};
        record.coatSpec = spec;
        record.idleTime = idle;
        record.sprayTime = spray;
        record.cycles = cycles;
        record.phaseOffset = offset;
        return Painter::CreateFromRecord(record);
    }
};

TEST_F(PainterTest, BothCoatSpecEncodings) {
    const struct {
        uint32_t spec;
        int32_t variant, coatSet;
    } cases[] = {
        {0x0601u, 1, 1 << 6},                       // one coat in the second byte
        {0x80000040u, 0, 1 << 4},                   // negative: the set in bits 2-30
        {0x80000000u | (0xffu << 2) | 2u, 2, 0xfe}, // bit 0 of the set is cleared
        {0x0801u, 1, 0},                            // coat 8 does not exist
        {0x0003u, 3, 0},
    };
    for (const auto& c : cases) {
        int32_t variant = -1, coatSet = -1;
        DecodeCoatSpec(int32_t(c.spec), &variant, &coatSet);
        EXPECT_EQ(variant, c.variant) << std::hex << c.spec;
        EXPECT_EQ(coatSet, c.coatSet) << std::hex << c.spec;
    }
    EXPECT_EQ(Make(0x0601)->coat, 6);
    // A booth without coats or with a fourth variant is not made.
    EXPECT_EQ(Make(0x0801), nullptr);
    EXPECT_EQ(Make(0x0103), nullptr);
}

TEST_F(PainterTest, SpraysAndIdlesOnItsTimer) {
    const int32_t start = gTickCount;
    Painter* booth = Make(0x0200);
    const struct {
        int32_t tick, spraying;
    } timeline[] = {{499, 0}, {500, 1}, {1799, 1}, {1800, 0}, {2299, 0}, {2300, 1}};
    for (const auto& t : timeline) {
        while (gTickCount < start + t.tick) {
            ++gTickCount;
            booth->Update();
        }
        EXPECT_EQ(booth->spraying, t.spraying) << t.tick;
    }
    EXPECT_EQ(booth->model->kind, 126); // coat 2's spray
    // No spray time: never sprays; no idle time: sprays for good once started.
    Painter* never = Make(0x0200, 10, 0);
    Painter* always = Make(0x0200, 0, 10);
    for (int i = 0; i < 100; ++i) {
        ++gTickCount;
        never->Update();
        always->Update();
    }
    EXPECT_EQ(never->spraying, 0);
    EXPECT_EQ(always->spraying, 1);
}

// Times of any size from a level file: the switch tick stays in the tick counter's range, one
// beyond its end never comes and one before its start is due at once.
TEST_F(PainterTest, TimesBeyondTheTickCounterAreBounded) {
    constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
    const struct {
        const char* name;
        int32_t idle, spray, offset;
        int32_t sprayingAfter; // after two ticks
    } cases[] = {
        {"idle past the end", kMax, 10, kMin, 0},
        {"offset before the start", 1370139306, 10, -1431655766, 0},
        {"offset past the end", kMin, 10, kMax, 1},
        {"spray past the end", 1, kMax, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Painter* booth = Make(0x0200, c.idle, c.spray, 999, c.offset);
        ASSERT_NE(booth, nullptr);
        for (int tick = 0; tick < 2; ++tick) {
            ++gTickCount;
            booth->Update();
        }
        EXPECT_EQ(booth->spraying, c.sprayingAfter);
        delete booth;
    }
}

TEST_F(PainterTest, OnlyASegmentThroughTheSprayWhileSprayingCounts) {
    Painter* booth = Make(0x0400, 0, 10); // heading 0
    const Vec3 c = booth->sprayCentre;
    const Vec3 h{booth->heading.x, booth->heading.y, 0.0f};
    auto at = [&](float along, float across) {
        return Vec3{c.x + along * h.x + across * h.y, c.y + along * h.y - across * h.x, c.z};
    };
    CollisionBox box;
    box.SetAroundPoint(c, 3.0f);
    EXPECT_EQ(Painter::FindCrossed(box, at(-1, 0), at(1, 0)), nullptr) << "idle";
    for (int i = 0; i < 2; ++i) {
        ++gTickCount;
        booth->Update();
    }
    ASSERT_EQ(booth->spraying, 1);
    const struct {
        Vec3 from, to;
        int crosses;
    } cases[] = {
        {at(-1, 0), at(1, 0), 1},       {at(-1, 1.5f), at(1, 1.5f), 1},
        {at(-1, 1.6f), at(1, 1.6f), 0}, // beside the upright
        {at(-1, 0), at(0, 0), 0},       // ends in the plane
        {at(0, 0), at(1, 0), 0},        // starts in it
        {at(1, 0), at(-1, 0), 1},       // either way through
    };
    for (const auto& k : cases) EXPECT_EQ(booth->SegmentCrossesSpray(k.from, k.to), k.crosses);
    EXPECT_EQ(Painter::FindCrossed(box, at(-1, 0), at(1, 0)), booth);
    CollisionBox away;
    away.SetAroundPoint(Vec3{500, 500, 0}, 1.0f);
    EXPECT_EQ(Painter::FindCrossed(away, at(-1, 0), at(1, 0)), nullptr);
}

// The free instances the model pools keep of the spray models (kinds 124-126, variants 0-2).
int FreeSprayModels() {
    int free = 0;
    for (int32_t kind = 124; kind <= 126; ++kind)
        for (int32_t variant = 0; variant < 3; ++variant) {
            ModelKindRow row;
            if (!GetModelKindRow(kind, variant, &row)) continue;
            if (const PtrArray* pool = gModelCache[row.entry].pool) free += pool->count;
        }
    return free;
}

void DropFreeSprayModels() {
    for (int32_t kind = 124; kind <= 126; ++kind)
        for (int32_t variant = 0; variant < 3; ++variant) {
            ModelKindRow row;
            if (!GetModelKindRow(kind, variant, &row)) continue;
            while (ModelInstance* free = TakePooledModelInstance(row.entry, row.pool)) delete free;
        }
}

// Booths with all seven coats make seven spray models each, spread over the three spray kinds
// of their variant; the preload makes one of each, 24 at most however many booths there are,
// and gives them all back to the pools.
TEST_F(PainterTest, PreloadMakesEachBoothsSprayModelsUpToTwentyFour) {
    const struct {
        int booths;
        int made;
    } cases[] = {{1, 7}, {3, 21}, {4, 24}, {6, 24}};
    for (const auto& c : cases) {
        for (int i = 0; i < c.booths; ++i)
            ASSERT_NE(Make(int32_t(0x80000000u | (0xfeu << 2) | uint32_t(i % 3))), nullptr);
        DropFreeSprayModels(); // the booths hold their own spray model
        const int listed = testsupport::ListedModelCount();
        PreloadSprayerModels();
        EXPECT_EQ(FreeSprayModels(), c.made) << c.booths << " booths";
        EXPECT_EQ(testsupport::ListedModelCount(), listed) << "a preloaded model stays listed";
        while (ListNode* node = gPainters.head) delete node;
    }
}

} // namespace
