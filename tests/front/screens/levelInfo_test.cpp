// The level-information files of the level selection: circuit lists and progress records.
#include "front/screens/levelSelectScreen.h"
#include "match/referee.h"
#include "platform/core/devFile.h"
#include "port/win32/atomicFile.h"
#include "port/win32/messageBox.h"
#include "support/golden.h"
#include "world/matchServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Gives the text as an open file positioned at its start. The caller closes it, and a file from
// tmpfile is deleted on closing.
std::FILE* TextFile(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

TEST(LevelList, ReadsCircuitsAndTheirLevels) {
    // The first number is the count of circuits, 2, and the blank line after it is skipped. Each
    // circuit is then a level count followed by that many names: 1 with "Training One", 2 with
    // "First" and "Second".
    std::FILE* f = TextFile("2\n\n1\nTraining One\n2\nFirst\nSecond");
    std::vector<CircuitEntry> circuits;
    ASSERT_TRUE(ParseLevelList(f, &circuits));
    std::fclose(f);
    ASSERT_EQ(circuits.size(), 2u);
    EXPECT_EQ(circuits[0].names[0], "Training One");
    EXPECT_EQ(circuits[1].count, 2);
    EXPECT_EQ(circuits[1].names[1], "Second") << "a last line without a line end keeps its text";
}

TEST(LevelList, MalformedListsFallBack) {
    const std::string longLine(120, 'x');
    const char* const texts[] = {
        "",          // empty
        "0\n",       // no circuit
        "257\n",     // more circuits than ids can carry
        "x\n",       // no number
        "1\n-1\n",   // negative level count
        "1\n32\n",   // more levels than mask bits
        "2\n1\nA\n", // ends early
        nullptr,
    };
    // The null pointer at the end of the array stops the loop, so a new text has to go before it.
    for (const char* const* t = texts; *t; ++t) {
        std::FILE* f = TextFile(*t);
        std::vector<CircuitEntry> circuits;
        EXPECT_FALSE(ParseLevelList(f, &circuits)) << '"' << *t << '"';
        std::fclose(f);
    }
    // The counts are right here, so only the 120 characters of the name can cause the refusal.
    std::FILE* f = TextFile("1\n1\n" + longLine + "\n");
    std::vector<CircuitEntry> circuits;
    EXPECT_FALSE(ParseLevelList(f, &circuits)) << "a line past 98 characters";
    std::fclose(f);
}

class Progress : public ::testing::Test {
protected:
    void SetUp() override {
        root = testsupport::MakeTempDir("progress");
        std::filesystem::create_directories(root + "/levels/info");
        gRootDirectory = root;
        gInstallationType = 0;
        // The tests below write the ball files, and mode 0 is the one that reads them.
        gGameMode = 0;
    }
    // An empty record removes the file.
    void Write(const std::vector<uint8_t>& bytes) {
        const std::string path = root + "/levels/info/ballhist.rsb";
        // Removed in every case, so a record from an earlier call can never be mistaken for the
        // new one.
        std::filesystem::remove(path);
        if (bytes.empty()) return;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string root;
};

TEST_F(Progress, ReadsOpenCircuitsAndRefusesDamagedRecords) {
    // Three little-endian 32-bit words. The first is K = 1 and K + 1 = 2 masks follow, 3 and 1, so
    // two circuits are open.
    Write({1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0});
    LoadCircuitProgress();
    EXPECT_EQ(gOpenCircuits, 2);
    ASSERT_EQ(gCircuitMasks.size(), 2u);
    EXPECT_EQ(gCircuitMasks[0], 3u);
    // The first of these is read right after a good record, so it also shows that a failed load
    // empties the globals instead of leaving the 2 and the old masks.
    const std::vector<std::vector<uint8_t>> damaged = {
        {},                       // missing
        {1, 0, 0, 0, 3, 0, 0, 0}, // short
        {0xFF, 0xFF, 0xFF, 0xFF}, // K below 0
        {0xFF, 0, 0, 0},          // K past 254
    };
    for (const auto& bytes : damaged) {
        Write(bytes);
        LoadCircuitProgress();
        EXPECT_EQ(gOpenCircuits, 0);
        EXPECT_TRUE(gCircuitMasks.empty());
    }
    // A written record reads back.
    gOpenCircuits = 2;
    // One mask for each open circuit, in the same order as in the file.
    gCircuitMasks = {7, 1};
    ASSERT_EQ(SaveCircuitProgress(), 1);
    LoadCircuitProgress();
    EXPECT_EQ(gOpenCircuits, 2);
    EXPECT_EQ(gCircuitMasks, (std::vector<uint32_t>{7, 1}));
}

// The level selection entered after winning the last level of the last circuit: the
// progress file on disk makes it the victory screen, and the circuits start over.
TEST_F(Progress, WinningTheLastLevelLeadsToTheVictoryScreen) {
    {
        // Two circuits: the training with one level, then circuit 1 with two. Training has no
        // mask, so circuit 1 uses the first mask of the record.
        std::FILE* list = std::fopen((root + "/levels/info/balllvls.rss").c_str(), "wb");
        std::fputs("2\n1\nSchool\n2\nFirst\nSecond\n", list);
        std::fclose(list);
    }
    Write({1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}); // circuit 1 open, its first level won
    // These three globals tell the screen what was won. The record has mask 1 for circuit 1; with
    // bit 2 added it is 3, which covers both levels and completes the last circuit.
    gLevelWon = 1;
    gSelectedCircuit = 1;
    gStartedLevelBit = 2; // the second level was the one played
    {
        LevelSelectScreen screen;
        screen.Init();
        EXPECT_EQ(screen.Run(), kScreenVictory);
    }
    EXPECT_EQ(gLevelWon, 0);
    // Read again from disk, so the values checked below prove that the record was written and not
    // merely changed in memory.
    LoadCircuitProgress();
    EXPECT_EQ(gOpenCircuits, 1) << "the last circuit stays open";
    EXPECT_EQ(gCircuitMasks, (std::vector<uint32_t>{0})) << "its levels start over";
    // Globals outlive the test, and a circuit left selected would reach the next one. gLevelWon
    // was already cleared by the screen.
    gSelectedCircuit = 0;
    gStartedLevelBit = 0;
}

// The victory entry writes the progress: when that write does not reach the disk the player
// is told once, and the record before it stays.
TEST_F(Progress, AProgressFileThatIsNotWrittenIsToldOnce) {
    {
        std::FILE* list = std::fopen((root + "/levels/info/balllvls.rss").c_str(), "wb");
        std::fputs("2\n1\nSchool\n2\nFirst\nSecond\n", list);
        std::fclose(list);
    }
    const std::vector<uint8_t> lastLevelLeft = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    // Sets all three globals on every call, because entering the screen clears gLevelWon and a
    // second entry would otherwise not count as a win.
    auto winTheLastLevel = [] {
        gLevelWon = 1;
        gSelectedCircuit = 1;
        gStartedLevelBit = 2;
        LevelSelectScreen screen;
        screen.Init();
        return screen.Run();
    };
    // Compares raw bytes and leaves gOpenCircuits and gCircuitMasks alone, which
    // LoadCircuitProgress would overwrite.
    auto record = [this] {
        std::ifstream in(root + "/levels/info/ballhist.rsb", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    Write(lastLevelLeft);
    EXPECT_EQ(winTheLastLevel(), kScreenVictory); // a save that succeeds
    // Shows that a save that works does change the bytes. Without this, finding them unchanged
    // below would prove nothing.
    EXPECT_NE(record(), lastLevelLeft);

    Write(lastLevelLeft);
    // Empties the list of boxes, so that the one counted below comes from the failing save.
    port::win32::ResetShownBoxes();
    port::win32::SetAtomicCommitsFail(true);
    EXPECT_EQ(winTheLastLevel(), kScreenVictory);
    ASSERT_EQ(port::win32::ShownBoxCount(), 1);
    EXPECT_EQ(port::win32::GetShownBox(0).caption, "Warning");
    EXPECT_NE(port::win32::GetShownBox(0).text.find("Ballhist.rsb"), std::string::npos);
    EXPECT_EQ(record(), lastLevelLeft);
    // No new Write is needed: the failed save left the record with one level to win, so the same
    // win leads to victory again.
    EXPECT_EQ(winTheLastLevel(), kScreenVictory);
    EXPECT_EQ(port::win32::ShownBoxCount(), 1) << "told once, not on every entry";
    port::win32::SetAtomicCommitsFail(false);
    // Read once more with commits working again: the failed save is not made up for later.
    EXPECT_EQ(record(), lastLevelLeft);
    gSelectedCircuit = 0;
    gStartedLevelBit = 0;
}

TEST(LevelWins, OpenTheNextCircuitOnlyFromTheLastOpenOne) {
    // Training plus two circuits of two levels.
    const std::vector<CircuitEntry> circuits = {{{"T"}, 1}, {{"a", "b"}, 2}, {{"c", "d"}, 2}};
    struct Case {
        const char* what;
        int32_t open;
        std::vector<uint32_t> masks;
        int32_t openAfter;
        int victory;
    };
    const Case cases[] = {
        {"first win ever (training) opens circuit 1", 0, {}, 1, 0},
        {"circuit 1 not complete opens nothing", 1, {1, 0}, 1, 0},
        {"circuit 1 complete opens circuit 2", 1, {3, 0}, 2, 0},
        {"everything open, one level left", 2, {3, 1}, 2, 0},
        {"everything open and won: victory", 2, {3, 3}, 2, 1},
    };
    for (const Case& c : cases) {
        int32_t open = c.open;
        std::vector<uint32_t> masks = c.masks;
        EXPECT_EQ(ApplyLevelWin(circuits, &open, &masks), c.victory) << c.what;
        EXPECT_EQ(open, c.openAfter) << c.what;
        // Victory alone sets the masks back: {3, 3} becomes {0, 0} while both circuits stay open.
        if (c.victory) {
            EXPECT_EQ(masks, (std::vector<uint32_t>{0, 0})) << c.what;
        }
    }
    // With no circuit after the training there is nothing left to open, so this win is a victory
    // at once, even with no masks.
    const std::vector<CircuitEntry> trainingOnly = {{{"T"}, 1}};
    int32_t open = 0;
    std::vector<uint32_t> masks;
    EXPECT_EQ(ApplyLevelWin(trainingOnly, &open, &masks), 1) << "training alone is complete";
}

} // namespace
