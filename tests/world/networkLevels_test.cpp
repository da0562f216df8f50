// The lobby's level lists: every listed level of each mode is a sample level under the file
// name the loader builds for network play, with start markers for all six player slots; and
// the computer riders a network match places.
#include "match/rider.h"
#include "match/rocket.h"
#include "match/team.h"
#include "platform/network/netSession.h"
#include "sampleLevels.h"
#include "world/level.h"
#include "world/levelFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <variant>

TEST(NetworkLevels, EveryListedLevelExistsWithSixPlayerStarts) {
    using mkdata::LevelMode;
    for (LevelMode mode : {LevelMode::kBall, LevelMode::kRace, LevelMode::kWar}) {
        const auto levels = mkdata::SampleNetworkLevels(mode);
        std::istringstream list(mkdata::NetworkListText(mode));
        int count = 0;
        list >> count;
        ASSERT_EQ(count, int(levels.size()));
        ASSERT_GE(count, 1);
        for (int n = 1; n <= count; ++n) {
            const mkdata::SampleLevel* level = levels[std::size_t(n - 1)];
            char name[64];
            ASSERT_TRUE(MakeLevelFileName(name, sizeof name, int(mode), 1, n, 1));
            EXPECT_EQ(level->fileName, name);
            std::set<int32_t> slots;
            for (const LevelRecord& record : level->file.records)
                if (const auto* m = std::get_if<MarkerRecord>(&record); m && m->kind == 0)
                    slots.insert(m->startSlot);
            for (int32_t slot = 1; slot <= 6; ++slot)
                EXPECT_TRUE(slots.count(slot)) << name << " slot " << slot;
        }
    }
}

// In a network match the players stand on their start markers; of the level's computer riders
// only the heavy one (rider type 8) joins, on every machine alike, in team 0 and under its
// display name; a parked cycle is made, and the other computer riders stay out.
TEST_F(LevelTest, ANetworkWarMakesOnlyTheHeavyComputerRiderAndTheParkedCycles) {
    LevelFile f = SmallLevel(2);
    struct Extra {
        int slot, riderType, cycleType, flags;
    };
    for (const Extra& e : {Extra{7, 8, 4, 0}, Extra{8, 2, 7, 1}, Extra{9, 6, -1, 0},
                           Extra{10, 3, 2, 0}, Extra{11, -1, 4, 0}}) {
        MarkerRecord m;
        m.kind = 0;
        m.position = Vec3{40.0f + 10.0f * float(e.slot), 80.0f, 0.0f};
        m.startSlot = e.slot;
        m.riderType = e.riderType;
        m.cycleType = e.cycleType;
        m.flags = e.flags;
        f.records.push_back(m);
    }
    WriteLevelFile("mprw01.dat", Encode(f));
    gNetworkPlay = 1;
    LoadLevel(0, 2, 1, 1, 0, 0);
    ASSERT_STREQ(gLevelFileName, "mprw01");
    ASSERT_EQ(ListLength(gRiders), 1);
    const Rider* heavy = static_cast<Rider*>(gRiders.head);
    EXPECT_EQ(heavy->riderType, 8);
    EXPECT_STREQ(heavy->name, "Warden");
    ASSERT_NE(heavy->team, nullptr);
    EXPECT_EQ(heavy->team->id, 0);
    EXPECT_NE(heavy->controller, nullptr) << "its own computer controller drives it";
    // The heavy rider's cycle and the parked one.
    EXPECT_EQ(ListLength(gRockets), 2);
}
