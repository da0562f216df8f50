// Every sample level loads through the level loader exactly as its description says.
#include "world/levelFixture.h"

#include "platform/network/netLockstep.h"
#include "platform/network/netSession.h"
#include "sampleLevels.h"
#include "world/arena.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/flail.h"
#include "world/gate.h"
#include "world/goal.h"
#include "world/marker.h"
#include "world/matchServices.h"
#include "world/painter.h"
#include "world/pillar.h"
#include "world/popwall.h"
#include "world/sceneryBox.h"
#include "world/sceneryObject.h"
#include "world/spool.h"
#include "world/wall.h"

#include "port/win32/messageBox.h"

#include <map>
#include <set>

using SampleLevelsTest = LevelTest;

// Each sample is written to disk, loaded through LoadLevel and compared twice: the parse report
// and then the live object lists must match counts taken from the records themselves.
TEST_F(SampleLevelsTest, EveryLevelLoadsCompleteWithTheCountsOfItsDescription) {
    using mkdata::SampleLevel;
    gExtraScenery = 1; // boxes keep their own sides
    std::set<std::string> names;
    for (const SampleLevel& level : mkdata::SampleLevels()) {
        SCOPED_TRACE(level.fileName);
        // insert reports false for a repeated name, which would mean that one sample overwrites
        // the file of another.
        EXPECT_TRUE(names.insert(level.fileName).second);
        WriteLevelFile(level.fileName, Encode(level.file));

        std::map<uint32_t, int> expected;
        // Counts by tag. Indexing the map with an absent tag gives 0, so a level without such
        // records expects an empty list further down.
        for (const LevelRecord& record : level.file.records) ++expected[RecordTag(record)];

        // LoadLevel has no argument for network play, so the flag is set before the call.
        gNetworkPlay = level.plan.network ? 1 : 0;
        // Reset before the load, so the count checked below covers this level's message boxes and
        // not those of an earlier one.
        port::win32::ResetShownBoxes();
        // The plan counts circuits from 0 but levels from 1, hence the + 1 on the circuit alone:
        // index 1 with level 2 is loaded as circuit 2, level 2.
        LoadLevel(0, int(level.plan.mode), level.plan.circuitIndex + 1, level.plan.levelNumber, 0,
                  0);
        // The loader keeps the name without its four-character extension: rb0102.dat becomes
        // rb0102.
        EXPECT_STREQ(gLevelFileName, level.fileName.substr(0, level.fileName.size() - 4).c_str());
        EXPECT_EQ(gLevelParseReport.complete, 1);
        EXPECT_EQ(gLevelParseReport.unknownTag, 0);
        EXPECT_EQ(gLevelParseReport.shortRecord, 0);
        EXPECT_EQ(port::win32::ShownBoxCount(), 0);
        EXPECT_EQ(gGameMode, int(level.plan.mode));
        // This loop comes before the lookups below, which can add zero entries to the map, so it
        // visits just the tags the file really holds.
        for (const auto& [tag, count] : expected) {
            EXPECT_EQ(gLevelParseReport.countByTag[LevelTagIndex(tag)], count)
                << FourCharTagText(tag);
        }
        EXPECT_EQ(gWallCount, expected[WallRecord::kTag]);
        EXPECT_EQ(ListLength(gMarkers), expected[MarkerRecord::kTag]);
        EXPECT_EQ(ListLength(gSceneryObjects), expected[SceneryRecord::kTag]);
        EXPECT_EQ(ListLength(gSceneryBoxes), expected[SceneryBoxRecord::kTag]);
        EXPECT_EQ(expected[ArenaRecord::kTag], 1);
        EXPECT_NE(gArena, nullptr);
        EXPECT_EQ(gArenaGridWidth, level.plan.grid);

        // Six start slots, walls at positive coordinates, the mode's furniture.
        for (int slot = 1; slot <= 6; ++slot) EXPECT_NE(Marker::FindStartSlot(slot), nullptr);
        for (ListNode* node = gWalls.head; node; node = node->next) {
            auto* wall = static_cast<Wall*>(node);
            EXPECT_GT(wall->endA.x, 0.0f);
            EXPECT_GT(wall->endA.y, 0.0f);
        }
        switch (level.plan.mode) {
        case mkdata::LevelMode::kBall:
            EXPECT_EQ(expected[GoalRecord::kTag], 2);
            EXPECT_GT(expected[PillarRecord::kTag], 0);
            EXPECT_GT(expected[DispenserRecord::kTag], 0);
            break;
        case mkdata::LevelMode::kRace:
            EXPECT_EQ(expected[GateRecord::kTag], gGatesPerLap);
            EXPECT_GE(gLaps, 2);
            // Gate numbers start at 1 while the array starts at 0, so three gates must give 1, 2,
            // 3.
            for (int i = 0; i < gGatesPerLap; ++i) EXPECT_EQ(gGateOrder[i], i + 1);
            break;
        case mkdata::LevelMode::kWar:
            EXPECT_GT(expected[BombRecord::kTag], 0);
            EXPECT_GT(expected[DispenserRecord::kTag], 0);
            EXPECT_GT(expected[PopWallRecord::kTag], 0);
            break;
        }
        // Goals, pillars (also those of gates), gates, bombs and dispensers are made; the
        // pop-up walls (also those of gates) are made too.
        int gatePillars = 0;
        int gatePopWalls = 0;
        // Loose bombs, then the flails' weights while the arena has room for them.
        int bombs = 0;
        // Gates and flails make further objects besides themselves, so these totals need a walk
        // over the records and can't be taken from the tag counts.
        for (const LevelRecord& record : level.file.records) {
            if (const auto* gate = std::get_if<GateRecord>(&record)) {
                // A gate brings at least one pillar, and a second one if it has pillar B. These
                // are added to the free-standing pillars below.
                gatePillars += gate->HasPillarB() ? 2 : 1;
                gatePopWalls += gate->HasPopWall() ? 1 : 0;
            } else if (std::holds_alternative<BombRecord>(record)) {
                ++bombs;
            } else if (const auto* flail = std::get_if<FlailRecord>(&record)) {
                // The layout is an exponent: 0, 1 and 2 give one, two and four arms, with one
                // weight each. The limit is tested before every arm, so a four-armed flail with
                // one place left adds a single bomb.
                for (int arm = 0; arm < (1 << flail->layout) && bombs < kMaxBombs; ++arm) ++bombs;
            }
        }
        EXPECT_EQ(ListLength(gGoals), expected[GoalRecord::kTag]);
        EXPECT_EQ(ListLength(gGates), expected[GateRecord::kTag]);
        EXPECT_EQ(ListLength(gPillars), expected[PillarRecord::kTag] + gatePillars);
        EXPECT_EQ(ListLength(gBombs), bombs);
        EXPECT_EQ(ListLength(gFlails), expected[FlailRecord::kTag]);
        EXPECT_EQ(ListLength(gSpools), expected[SpoolRecord::kTag]);
        EXPECT_EQ(ListLength(gPainters), expected[PainterRecord::kTag]);
        // A lower bound, unlike the other list lengths: the arena may hold more dispensers than
        // there are dispenser records.
        EXPECT_GE(ListLength(gDispensers), expected[DispenserRecord::kTag]);
        EXPECT_EQ(ListLength(gPopWalls), expected[PopWallRecord::kTag] + gatePopWalls);
        // Every record made its object: none is left over.
        EXPECT_TRUE(gKeptLevelRecords.records.empty());
        // The lists are global, so each level is unloaded before the next one is counted.
        UnloadLevel(0);
    }
}

TEST_F(SampleLevelsTest, ListsNameEveryLevelAndTheDemoLevelsExist) {
    using mkdata::LevelMode;
    for (LevelMode mode : {LevelMode::kBall, LevelMode::kRace, LevelMode::kWar}) {
        auto circuits = mkdata::SampleCircuits(mode);
        ASSERT_GE(circuits.size(), 3u); // training and two further circuits
        for (size_t c = 0; c < circuits.size(); ++c) {
            // An empty circuit would slip through the inner loop without a single check, so it
            // ends the test here.
            ASSERT_FALSE(circuits[c].empty());
            for (size_t l = 0; l < circuits[c].size(); ++l) {
                // A level's place in the nested lists must agree with its plan: circuits[1][1]
                // needs circuit index 1 and level number 2. This also rules out gaps in the
                // numbering.
                EXPECT_EQ(circuits[c][l]->plan.circuitIndex, int(c));
                EXPECT_EQ(circuits[c][l]->plan.levelNumber, int(l) + 1);
            }
        }
        std::string text = mkdata::CircuitListText(mode);
        // The text opens with the number of circuits on its own line. Two characters cover a
        // one-digit count, such as "3\n" for three circuits.
        EXPECT_EQ(text.substr(0, 2), std::to_string(circuits.size()) + "\n");
        EXPECT_EQ(text.back(), '\n');
        EXPECT_GE(mkdata::SampleNetworkLevels(mode).size(), 2u);
    }
    EXPECT_EQ(mkdata::NetworkListName(LevelMode::kWar), "mpwarl.rss");
    EXPECT_EQ(mkdata::CircuitListName(LevelMode::kRace), "racelvls.rss");

    // The attract demo loads ball circuit 2 level 2, war circuit 3 level 1 and race
    // circuit 2 level 2.
    std::set<std::string> names;
    for (const auto& level : mkdata::SampleLevels()) names.insert(level.fileName);
    // The first two digits are the circuit counted from 0, the last two the level counted from 1:
    // rw0201 is circuit 3, level 1.
    for (const char* demo : {"rb0102.dat", "rw0201.dat", "rr0102.dat"}) {
        EXPECT_EQ(names.count(demo), 1u) << demo;
    }
}

// Reads the sample data alone and loads nothing, so it needs no fixture. Kinds are gathered over
// all levels together; one level need not hold them all. Comparing whole sets also catches an
// unexpected kind.
TEST(SampleLevelData, TogetherTheLevelsHoldEveryKindOfArenaObject) {
    std::set<int32_t> freeWallTypes, gateWallTypes, gateTypes, coats, spoolCables, spoolHooks;
    std::set<std::pair<int32_t, int32_t>> boothVariants; // variant, negative encoding
    std::set<std::pair<int32_t, int32_t>> flails;        // layout, explosive
    bool negativeOffset = false;
    bool wallTimings = false;
    for (const mkdata::SampleLevel& level : mkdata::SampleLevels()) {
        for (const LevelRecord& record : level.file.records) {
            if (const auto* wall = std::get_if<PopWallRecord>(&record)) {
                freeWallTypes.insert(wall->type);
                // A negative offset counts on wall types 1 and 2 alone. One such wall in any level
                // is enough, since |= keeps an earlier true.
                negativeOffset |= wall->startOffset < 0 && (wall->type == 1 || wall->type == 2);
                wallTimings |= wall->mode < 0;
            } else if (const auto* gate = std::get_if<GateRecord>(&record)) {
                // Gates without a pop-up wall are passed over, so gateTypes lists only the types
                // that carry one.
                if (!gate->HasPopWall()) continue;
                gateTypes.insert(gate->type);
                gateWallTypes.insert(gate->popWall.type);
            } else if (const auto* booth = std::get_if<PainterRecord>(&record)) {
                int32_t variant = 0;
                int32_t set = 0;
                DecodeCoatSpec(booth->coatSpec, &variant, &set);
                // The sign is kept beside the decoded variant because each of the three variants
                // must occur in both encodings, six pairs in all.
                boothVariants.insert({variant, booth->coatSpec < 0 ? 1 : 0});
                for (int32_t coat = 1; coat <= 7; ++coat) {
                    // Bit n of the set stands for coat n: a set of 6 has bits 1 and 2, so it adds
                    // coats 1 and 2.
                    if (set & (1 << coat)) coats.insert(coat);
                }
            } else if (const auto* spool = std::get_if<SpoolRecord>(&record)) {
                spoolCables.insert(spool->cableKind);
                spoolHooks.insert(spool->hookKind);
            } else if (const auto* flail = std::get_if<FlailRecord>(&record)) {
                // Only the lowest flag bit is kept, so flails that differ in other flags count as
                // the same pair.
                flails.insert({flail->layout, flail->flags & 1});
            }
        }
    }
    EXPECT_EQ(freeWallTypes, (std::set<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(gateTypes, (std::set<int32_t>{3, 4, 5}));
    EXPECT_EQ(gateWallTypes, (std::set<int32_t>{3, 4}));
    EXPECT_TRUE(negativeOffset);
    EXPECT_TRUE(wallTimings);
    for (int32_t variant = 0; variant <= 2; ++variant) {
        for (int32_t negative : {0, 1}) {
            EXPECT_EQ(boothVariants.count({variant, negative}), 1u) << variant << " " << negative;
        }
    }
    EXPECT_EQ(coats, (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(spoolCables, (std::set<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(spoolHooks, (std::set<int32_t>{0, 1, 2, 4, 5})); // kind 3 is no spool's
    // Counts distinct pairs, so repeats in several levels add nothing. Three layouts, each with
    // and without the bit, make six.
    EXPECT_EQ(flails.size(), 6u);
}
