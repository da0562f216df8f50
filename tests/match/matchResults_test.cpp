/*
 * Checks what remains after a match: the mask of unlocked cycles in the registry, the printed
 * table of results and the HUD line of the leading opponent. The mask tests write raw bytes into a
 * registry file of their own and compare what the game reads with what is stored afterwards. The
 * table tests fill in scores or finisher records, have the results box built and search its text
 * for names and times. The leader test changes team goals between calls of UpdateLeaderScoreItem
 * and watches when the line appears, changes and goes.
 */
#include "match/matchResults.h"
#include "match/raceFinish.h"
#include "match/rocket.h"
#include "matchFixture.h"
#include "platform/core/settings.h"
#include "platform/network/netSession.h"
#include "support/golden.h"
#include "world/controller.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Each test starts from a registry file of its own.
class UnlockMask : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        // The value is copied into a string because the setenv below may invalidate the pointer
        // that getenv returned.
        saved = std::getenv("VESKER_REGISTRY") ? std::getenv("VESKER_REGISTRY") : "";
        const std::string path = testsupport::MakeTempDir("unlock") + "/registry.reg";
        setenv("VESKER_REGISTRY", path.c_str(), 1);
        gOptionFlags = 0;
        gCycleType = -1;
    }
    void TearDown() override {
        // The rider is taken off its rocket before the rocket is deleted, so that it holds no dead
        // pointer when the base class deletes the rider. Without a rocket the delete does nothing.
        if (gLocalRider) {
            Rocket* rocket = gLocalRider->rocket;
            gLocalRider->PlaceOnRocket(nullptr);
            delete rocket;
        }
        gOptionFlags = 0;
        setenv("VESKER_REGISTRY", saved.c_str(), 1);
        MatchFixture::TearDown();
    }

    static void Store(uint32_t mask) {
        // The mask is stored with the lowest byte first: 0x2E5 becomes E5 02 00 00.
        const uint8_t bytes[4] = {uint8_t(mask), uint8_t(mask >> 8), uint8_t(mask >> 16),
                                  uint8_t(mask >> 24)};
        ASSERT_TRUE(WriteRegistryBinary(kGameSettingsKey, kUnlockValueName, bytes, 4));
    }
    static uint32_t Stored() {
        // The buffer is larger than the value, so a stored value longer than 4 bytes can show up
        // in the returned size.
        uint8_t bytes[8] = {};
        uint32_t size = sizeof bytes;
        EXPECT_TRUE(ReadRegistryBinary(kGameSettingsKey, kUnlockValueName, bytes, &size));
        EXPECT_EQ(size, 4u);
        return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
               uint32_t(bytes[3]) << 24;
    }

    // Within this class the name hides the base fixture's member of the same name; the base
    // methods go on using their own.
    std::string saved;
};

TEST_F(UnlockMask, ReadsRepairAValueMissingADefaultBit) {
    struct Case {
        uint32_t stored;
        uint16_t options;
        uint32_t read;
    };
    // The default is 0x245, that is bits 0, 2, 6 and 9. 0x2E5 has all of them and only loses bit 7
    // (0x80), which gives 0x265. 0x2E4 lacks bit 0, so the whole value gives way to 0x245.
    const Case cases[] = {
        {0x2E5, 0, 0x265},    // every default bit: bit 7 cleared only
        {0x2E4, 0, 0x245},    // bit 0 missing: the default, dropping bits 5 and 7
        {0x3FF, 0, 0x37F},    // all unlocked
        {0x2E5, 0x8000, 0xF}, // the cheat bit offers the first four
    };
    for (const Case& c : cases) {
        Store(c.stored);
        gOptionFlags = c.options;
        EXPECT_EQ(ReadCycleUnlockMask(), c.read) << std::hex << c.stored;
        EXPECT_EQ(Stored(), c.stored) << "a read writes nothing back";
    }
}

TEST_F(UnlockMask, AMissingOrMisSizedValueIsWrittenAsTheDefault) {
    // The registry file is new, so nothing is stored yet; this first read writes the default.
    EXPECT_EQ(ReadCycleUnlockMask(), 0x245u);
    EXPECT_EQ(Stored(), 0x245u);
    // Taken as a number these two bytes would be 0x3FF, with every default bit set, so only the
    // wrong size can cause the fallback.
    const uint8_t shortValue[2] = {0xFF, 0x03};
    ASSERT_TRUE(WriteRegistryBinary(kGameSettingsKey, kUnlockValueName, shortValue, 2));
    EXPECT_EQ(ReadCycleUnlockMask(), 0x245u);
    EXPECT_EQ(Stored(), 0x245u);
}

// A win ORs the ridden type into the mask read; with the unlock cheat on that mask is 0xF, so
// the unlocks beyond it are replaced, and a later read without the cheat finds default bits
// missing and falls back to the default. Type 7 is never stored, but it is the new choice.
TEST_F(UnlockMask, AWinStoresTheRiddenTypeIntoTheMaskAsRead) {
    struct Case {
        uint32_t stored;
        uint16_t options;
        int32_t ridden;
        uint32_t after;
        uint32_t readWithoutCheat;
    };
    // Riding type 4 adds bit 4: 0x245 + 0x10 = 0x255. With the cheat, type 8 gives 0xF + 0x100 =
    // 0x10F; bits 6 and 9 are missing there, so the later read returns 0x245.
    const Case cases[] = {
        {0x245, 0, 4, 0x255, 0x255},      {0x265, 0x8000, 1, 0xF, 0x245},
        {0x265, 0x8000, 8, 0x10F, 0x245}, {0x245, 0, 7, 0x245, 0x245},
        {0x245, 0x8000, 7, 0xF, 0x245},
    };
    Rider* local = AddLocalRider();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ridden);
        Store(c.stored);
        gOptionFlags = c.options;
        // Reset for each case, so that the check below sees a choice made by this win and not by
        // the one before.
        gCycleType = -1;
        local->PlaceOnRocket(new Rocket(c.ridden, nullptr));
        UnlockRiddenCycle();
        EXPECT_EQ(Stored(), c.after) << std::hex << c.stored;
        EXPECT_EQ(gCycleType, c.ridden);
        // The cheat has to be off before the next read, or that read would give 0xF whatever is
        // stored.
        gOptionFlags = 0;
        EXPECT_EQ(ReadCycleUnlockMask(), c.readWithoutCheat);
        Rocket* rocket = local->rocket;
        local->PlaceOnRocket(nullptr);
        delete rocket;
    }
}

TEST_F(UnlockMask, NoRocketNoUnlock) {
    Store(0x245);
    AddLocalRider();
    // The rider is on foot, so there is no type to add and the stored mask stays as it was.
    UnlockRiddenCycle();
    EXPECT_EQ(Stored(), 0x245u);
}

using FinalScores = MatchFixture;

// Positions of the names in the printed table, in the order asked.
std::vector<size_t> Positions(const std::string& table, std::initializer_list<const char*> names) {
    std::vector<size_t> at;
    for (const char* name : names) at.push_back(table.find(name));
    return at;
}

TEST_F(FinalScores, SortHighestFirstKeepingTiesInOrder) {
    gGameMode = kModeWar;
    Rider* local = AddLocalRider(2);
    Rider* ace = AddComputerRider(1);
    Rider* bee = AddComputerRider(4);
    Rider* heavy = AddComputerRider(kRiderTypeHeavy, 0);
    ace->SetName("Ace");
    bee->SetName("Bee");
    heavy->SetName("Heavy");
    local->score = 500;
    ace->score = 900;
    bee->score = 500;
    // The highest score of all, so this rider would head the table if it were listed.
    heavy->score = 10000;
    RecordFinalScores();
    ASSERT_NE(gResultsBox, nullptr);
    const std::string& table = gResultsBox->text;
    const std::vector<size_t> at = Positions(table, {"Ace", "Local", "Bee"});
    EXPECT_LT(at[0], at[1]) << table;
    EXPECT_LT(at[1], at[2]) << "equal scores keep the riders' order: " << table;
    // A name that is not found gives npos, which is larger than any position, so the order check
    // above would pass without Bee in the table.
    EXPECT_NE(at[2], std::string::npos) << table;
    EXPECT_EQ(table.find("Heavy"), std::string::npos) << "the heavy rider is not listed";
    EXPECT_EQ(gFinishers.Count(), 0) << "the table empties the records";
}

TEST_F(FinalScores, RaceTableShowsTimesAndDnfAndATeamWithoutATimeHasNoBestTime) {
    gGameMode = kModeRace;
    gTeamPlay = 1;
    // At 60 ticks a second, 7384 ticks are 123.06 seconds, printed as 02:03.06. The -1 in the next
    // record means no time.
    gFinishers.Append(new FinisherRecord("Ace", 1, 1, 7384, 0));
    gFinishers.Append(new FinisherRecord("Bee", 2, 4, -1, 0));
    ShowMatchResults();
    ASSERT_NE(gResultsBox, nullptr);
    const std::string& table = gResultsBox->text;
    EXPECT_NE(table.find("02:03.06"), std::string::npos) << table;
    EXPECT_NE(table.find("Home Team Best Time"), std::string::npos) << table;
    const size_t away = table.find("Away Team Best Time");
    ASSERT_NE(away, std::string::npos) << table;
    // The first DNF of the whole table is also the first one after Bee, so Ace's line before it
    // has none.
    EXPECT_EQ(table.find("DNF", table.find("Bee")), table.find("DNF")) << table;
    EXPECT_NE(table.find("DNF", away), std::string::npos)
        << "a team best time without a time shows DNF: " << table;
    // INT32_MAX ticks would be 596523 minutes, so this number would appear if a missing best time
    // were printed as a time.
    EXPECT_EQ(table.find("596523"), std::string::npos) << table;
    gTeamPlay = 0;
}

// A network race: a player who left after finishing keeps its one line with its time; a
// player who left before finishing is added as "DNF"; a present player who did not finish
// is not listed.
TEST_F(FinalScores, ANetworkRaceListsALeaverWhoFinishedOnceAndOneWhoDidNotAsDnf) {
    gGameMode = kModeRace;
    gNetworkPlay = 1;
    Rider* ace = AddComputerRider(1, 2);
    Rider* bee = AddComputerRider(4, 3);
    Rider* cid = AddComputerRider(5, 4);
    ace->SetName("Ace");
    bee->SetName("Bee");
    cid->SetName("Cid");
    Controller aceController, beeController, cidController;
    aceController.Attach(ace);
    beeController.Attach(bee);
    cidController.Attach(cid);
    const struct {
        Controller* controller;
        int32_t left;
    } slots[3] = {{&aceController, 1}, {&beeController, 1}, {&cidController, 0}};
    // The riders take slots 1 to 3; Ace and Bee are marked as having left, and Cid is still
    // present.
    for (int i = 0; i < 3; ++i) {
        gNetSlots[i + 1].controller = slots[i].controller;
        gNetSlots[i + 1].input.left = slots[i].left;
    }
    gFinishers.Append(new FinisherRecord("Ace", int32_t(int16_t(ace->teamId)), 1, 7384, 0));
    ShowMatchResults();
    // The slots point at controllers on this function's stack, so they are cleared before it ends.
    // This comes before the first ASSERT, which would return early on failure.
    for (int i = 1; i <= 3; ++i) gNetSlots[i] = NetPlayerSlot{};
    gNetworkPlay = 0;
    ASSERT_NE(gResultsBox, nullptr);
    const std::string& table = gResultsBox->text;
    const size_t aceAt = table.find("Ace");
    ASSERT_NE(aceAt, std::string::npos) << table;
    EXPECT_EQ(table.find("Ace", aceAt + 1), std::string::npos) << "listed once: " << table;
    EXPECT_NE(table.find("02:03.06"), std::string::npos) << table;
    const size_t beeAt = table.find("Bee");
    ASSERT_NE(beeAt, std::string::npos) << table;
    // If the table had no DNF at all, both searches would give npos and be equal; the check after
    // this one rules that out.
    EXPECT_EQ(table.find("DNF"), table.find("DNF", beeAt))
        << "only the unfinished leaver: " << table;
    EXPECT_NE(table.find("DNF", beeAt), std::string::npos) << table;
    EXPECT_EQ(table.find("Cid"), std::string::npos) << table;
}

} // namespace

namespace {

using LeaderLine = MatchFixture;

// Network play without teams: the away line follows the opposing team with the most points.
TEST_F(LeaderLine, FollowsTheLeadingOpponentAndLeavesWhenNoneHasScored) {
    gGameMode = kModeWar;
    AddLocalRider();
    Rider* b = AddComputerRider(1, 2);
    Rider* c = AddComputerRider(4, 3);
    // Adding the first opponent made its team the away team, so it is cleared to start without a
    // leader.
    gAwayTeam = nullptr;
    gNetworkPlay = 1;
    UpdateLeaderScoreItem();
    EXPECT_EQ(gAwayScoreItem, nullptr) << "no opponent has scored";
    c->team->goals = 300;
    UpdateLeaderScoreItem();
    ASSERT_NE(gAwayScoreItem, nullptr);
    EXPECT_EQ(gAwayTeam, c->team);
    EXPECT_EQ(gAwayScoreItem->value, 300);
    // The lead passes to b's team at an equal 300, because that team was registered first.
    b->team->goals = 300;
    UpdateLeaderScoreItem();
    EXPECT_EQ(gAwayTeam, b->team) << "equal teams: the first one in the registry leads";
    // The leader stays the same, so the update does not touch the value: the line remains at 300
    // although the team has 350.
    b->team->goals = 350;
    UpdateLeaderScoreItem();
    EXPECT_EQ(gAwayScoreItem->value, 300) << "the leader's own scores raise the line themselves";
    // 400 beats 350, so the leader changes, and with the change the line takes over the new team's
    // total.
    c->team->goals = 400;
    UpdateLeaderScoreItem();
    EXPECT_EQ(gAwayTeam, c->team);
    EXPECT_EQ(gAwayScoreItem->value, 400);
    // With no opponent above 0 there is no leader, and both the line and gAwayTeam are cleared.
    b->team->goals = 0;
    c->team->goals = 0;
    UpdateLeaderScoreItem();
    EXPECT_EQ(gAwayTeam, nullptr);
    EXPECT_EQ(gAwayScoreItem, nullptr);
    gNetworkPlay = 0;
}

} // namespace
