// The lobby's level lists: every listed level of each mode is a sample level under the file
// name the loader builds for network play, with start markers for all six player slots.
#include "sampleLevels.h"
#include "world/level.h"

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
