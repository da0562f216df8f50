/*
 * Checks the high score table from its defaults to its file. A box reads the level's file or,
 * failing that, builds a table from the game mode globals; InsertScore then finds a row and opens
 * a name entry, which Update feeds with typed characters. Finishing the name saves the table. The
 * fixture saves and restores the globals, and tests that must leave no file clear tableRedraw
 * before the box is deleted.
 */
#include "front/panels/highScoreBox.h"
#include "front/panels/textEntryPanel.h"
#include "match/playState.h"
#include "panelFixture.h"
#include "platform/shell/main.h"
#include "port/win32/atomicFile.h"
#include "port/win32/eventInjection.h"
#include "port/win32/window.h"
#include "support/childProcess.h"
#include "world/level.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class HighScoreTest : public testsupport::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The order here is the index order that TearDown reads back, so a global added to one
        // list must take the same place in the other.
        saved = {gGameMode,       gPointsToWin, gQualifyingTime,
                 gWarPointsToWin, gTraining,    gPlacedRiderCount};
        gGameMode = kModeBall;
        gPointsToWin = 5;
    }
    void TearDown() override {
        gGameMode = saved[0];
        gPointsToWin = saved[1];
        gQualifyingTime = saved[2];
        gWarPointsToWin = saved[3];
        gTraining = saved[4];
        gPlacedRiderCount = saved[5];
        PanelTest::TearDown();
    }
    // For "ball01" this gives highscr/ball01.hsr below the test's root.
    fs::path File(const std::string& level) const {
        return fs::path(root) / "highscr" / (level + ".hsr");
    }
    // Creates the folder if needed and replaces an earlier file of the same level, so one test can
    // write several versions in turn.
    void WriteFile(const std::string& level, const std::vector<uint8_t>& bytes) const {
        fs::create_directories(File(level).parent_path());
        std::ofstream out(File(level), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A file that can't be opened gives an empty vector, not an error, so a caller comparing
    // contents sees a mismatch.
    std::vector<uint8_t> ReadFile(const std::string& level) const {
        std::ifstream in(File(level), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::vector<uint32_t> Scores(const HighScoreBox& box) {
        std::vector<uint32_t> scores;
        for (const HighScoreEntry& e : box.entries) scores.push_back(e.score);
        return scores;
    }
    // The caller owns the box. Its defaults come from the globals at this moment, so they must be
    // set before the call.
    HighScoreBox* Make(const char* level = "ball01") {
        return new HighScoreBox(level, "Rocket Ball", "Sample", nullptr, 640, 480 - 85);
    }
    std::vector<int32_t> saved;
};

TEST_F(HighScoreTest, DefaultTablesAreSinglePrecisionProductsOfTheLevelsSettings) {
    struct Case {
        const char* name;
        int32_t mode, points, qualifying, warPoints, training, riders;
        std::vector<uint32_t> scores;
    };
    // Race times rise down the table because a lower time is better, while the other modes fall.
    // The three war rows keep three riders and change only the training flag or the war points,
    // which shows that each of these replaces the table based on riders.
    const Case cases[] = {
        {"ball", kModeBall, 5, 0, 0, 0, 0, {9, 9, 8, 8, 7, 7, 6, 6, 5, 5}},
        {"race",
         kModeRace,
         0,
         3600,
         0,
         0,
         0,
         {3243, 3431, 3547, 3626, 3814, 3965, 4333, 4700, 5068, 5432}},
        {"war riders",
         kModeWar,
         0,
         0,
         0,
         0,
         3,
         {25950, 21990, 18180, 15360, 13215, 12105, 11145, 10530, 5550, 3000}},
        {"war training",
         kModeWar,
         0,
         0,
         0,
         1,
         3,
         {750, 700, 675, 650, 625, 600, 575, 550, 525, 500}},
        {"war points", kModeWar, 0, 0, 20, 0, 3, {30, 28, 27, 26, 25, 24, 23, 22, 21, 20}},
    };
    for (const Case& c : cases) {
        gGameMode = c.mode;
        gPointsToWin = c.points;
        gQualifyingTime = c.qualifying;
        gWarPointsToWin = c.warPoints;
        gTraining = c.training;
        gPlacedRiderCount = c.riders;
        // No file exists for this level, so the table comes from the globals just set. Clearing
        // tableRedraw below keeps it that way for the next round.
        HighScoreBox box("nofile", "t", "s", nullptr, 640, 395);
        EXPECT_EQ(Scores(box), c.scores) << c.name;
        for (const HighScoreEntry& e : box.entries) EXPECT_FALSE(e.name.empty()) << c.name;
        box.tableRedraw = 0; // not written at deletion
    }
}

// A tie ranks below the entries it equals. In the ball table 9 9 8 8 7 7 6 6 5 5 a 6 passes both
// sixes and lands at index 8, while a 5 beats nothing and gives -1. In a race the lower score
// wins, so 5431 just takes the last row from 5432.
TEST_F(HighScoreTest, AScoreMustBeatAnEntryToEnterAndDropsTheLast) {
    struct Case {
        int32_t mode;
        int32_t score;
        int32_t index;
    };
    // Ball defaults for 5 end in 5, 5; race defaults for 3600 end in 5432.
    const Case cases[] = {{kModeBall, 5, -1},    {kModeBall, 6, 8},    {kModeBall, 10, 0},
                          {kModeRace, 5432, -1}, {kModeRace, 5431, 9}, {kModeRace, 1, 0}};
    for (const Case& c : cases) {
        gGameMode = c.mode;
        gQualifyingTime = 3600;
        std::unique_ptr<HighScoreBox> box(Make("insert"));
        const std::vector<uint32_t> before = Scores(*box);
        EXPECT_EQ(box->InsertScore(c.score), c.index) << c.mode << " " << c.score;
        if (c.index >= 0) {
            EXPECT_EQ(box->entries[size_t(c.index)].score, uint32_t(c.score));
            ASSERT_EQ(box->entries.size(), 10u);
            // An insertion higher up pushes the old ninth row, before[8], into tenth place; at
            // index 9 the new score itself is last.
            EXPECT_EQ(box->entries.back().score, c.index == 9 ? uint32_t(c.score) : before[8])
                << "the old tenth is gone";
            ASSERT_NE(box->nameEntry, nullptr);
            EXPECT_EQ(box->nameEntry->y, box->firstRowY + c.index * box->lineHeight);
        } else {
            EXPECT_EQ(Scores(*box), before);
            EXPECT_EQ(box->nameEntry, nullptr);
        }
        // Otherwise deleting the box would save the changed table, and the next round would start
        // from it instead of the defaults.
        box->tableRedraw = 0;
    }
}

TEST_F(HighScoreTest, ABoxWithoutALevelNeverOpensANameEntry) {
    // A null level loads no table at all, so there is no row that a score of 1000 could take.
    HighScoreBox box(nullptr, "t", "s", nullptr, 640, 395);
    EXPECT_EQ(box.InsertScore(1000), -1) << "0 would read as an open name entry";
    EXPECT_TRUE(box.entries.empty());
}

TEST_F(HighScoreTest, ATypedNameIsKeptInTheFileAndTheBoxClosesFiveSecondsLater) {
    std::unique_ptr<HighScoreBox> box(Make());
    // An 8 ties with the rows at 2 and 3 and so goes in at 4.
    ASSERT_EQ(box->InsertScore(8), 4);
    using namespace port::win32;
    // The characters go straight to the window procedure and wait there until the box's next
    // Update hands them to the name entry.
    for (char c : std::string("Zeek")) MainWindowProc(nullptr, WM_CHAR, WPARAM(c), 0);
    box->Update(16, nullptr);
    EXPECT_STREQ(box->nameEntry->text, "Zeek");
    // Character 13 is the carriage return that ends the entry. The next Update moves the text into
    // the row, drops the entry and starts the five second timer.
    MainWindowProc(nullptr, WM_CHAR, 13, 0);
    EXPECT_EQ(box->Update(16, nullptr), 0);
    EXPECT_EQ(box->nameEntry, nullptr);
    EXPECT_EQ(box->entries[4].name, "Zeek");
    EXPECT_EQ(box->timerPeriod, 5000);
    EXPECT_EQ(box->Update(5000, nullptr), 1);

    // The file holds the table, and the next box reads it back.
    std::vector<HighScoreEntry> read;
    // The first box still exists here, so the file must have been written when the name was
    // finished, not at deletion.
    const std::vector<uint8_t> bytes = ReadFile("ball01");
    ASSERT_TRUE(DecodeHighScores(bytes.data(), bytes.size(), &read));
    ASSERT_EQ(read.size(), 10u);
    EXPECT_EQ(read[4].name, "Zeek");
    EXPECT_EQ(read[4].score, 8u);
    std::unique_ptr<HighScoreBox> again(Make());
    EXPECT_EQ(again->entries[4].name, "Zeek");
    EXPECT_EQ(Scores(*again), Scores(*box));
}

// The keyboard as the game reads it: key and text events go through the message queue, the
// pump's key translation and the game window's procedure into the typed-key ring.
class HighScoreKeysTest : public HighScoreTest {
protected:
    // Replaces the fixture's display by one whose window uses the game's own procedure, so that
    // injected keys take the full route. The global is cleared before the old display goes, and
    // the last pump drains what creating the window left in the queue.
    void SetUp() override {
        HighScoreTest::SetUp();
        gDisplay = nullptr;
        display.reset();
        display = std::make_unique<PalettedDisplay>(nullptr, MainWindowProc, "Tarnwick", nullptr,
                                                    640, 480, 0xFFFFFFFFu, 0, 0);
        gDisplay = display.get();
        gMainWindow = display->GetWindow();
        int code = 0;
        PumpMessages(&code);
    }
    void TearDown() override {
        gMainWindow = nullptr;
        HighScoreTest::TearDown();
    }
    // One key pressed and released; text is what the key types, if anything.
    void Press(HighScoreBox* box, const char* key, const char* text = nullptr) {
        using namespace port::win32;
        // The text goes between press and release, as with a real key. One pump delivers all the
        // events before the single Update that consumes them.
        InjectKey(key, true);
        if (text) InjectText(text);
        InjectKey(key, false);
        int code = 0;
        PumpMessages(&code);
        box->Update(16, nullptr);
    }
};

TEST_F(HighScoreKeysTest, ANameTypedWithCorrectionsOnTheKeyboardIsKeptInTheFile) {
    std::unique_ptr<HighScoreBox> box(Make());
    ASSERT_EQ(box->InsertScore(8), 4);
    ASSERT_NE(box->nameEntry, nullptr);
    for (const char* letter : {"Z", "e", "e", "q"}) Press(box.get(), letter, letter);
    // Removes the q, so the following k completes "Zeek" with the cursor at 4.
    Press(box.get(), "Backspace");
    Press(box.get(), "K", "k");
    EXPECT_STREQ(box->nameEntry->text, "Zeek");
    // Three steps left bring the cursor from 4 to 1, where the x goes in and moves the cursor on
    // to 2.
    for (int i = 0; i < 3; ++i) Press(box.get(), "Left");
    Press(box.get(), "X", "x");
    EXPECT_STREQ(box->nameEntry->text, "Zxeek");
    // Back at 1 the cursor stands before the x, and Delete removes the character after it without
    // moving the cursor.
    Press(box.get(), "Left");
    Press(box.get(), "Delete");
    EXPECT_STREQ(box->nameEntry->text, "Zeek");
    EXPECT_EQ(box->nameEntry->cursorIndex, 1);
    Press(box.get(), "Return");

    EXPECT_EQ(box->nameEntry, nullptr);
    EXPECT_EQ(box->entries[4].name, "Zeek");
    EXPECT_EQ(box->timerPeriod, 5000);
    std::vector<HighScoreEntry> read;
    const std::vector<uint8_t> bytes = ReadFile("ball01");
    ASSERT_TRUE(DecodeHighScores(bytes.data(), bytes.size(), &read));
    ASSERT_EQ(read.size(), 10u);
    EXPECT_EQ(read[4].name, "Zeek");
    EXPECT_EQ(read[4].score, 8u);
}

TEST_F(HighScoreTest, ASixteenCharacterNameIsStoredWithItsLength) {
    std::vector<HighScoreEntry> table(1);
    table[0].name = std::string(16, 'n');
    table[0].score = 0x01020304;
    const std::vector<uint8_t> bytes = EncodeHighScores(table);
    // A two-byte count of 1, then a two-byte name length of 16, both with the low byte first. The
    // name follows without a terminator, then the four-byte score, which makes 24 bytes in all.
    const std::vector<uint8_t> head = {1, 0, 16, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), head);
    EXPECT_EQ(bytes.size(), 4u + 16u + 4u);
    EXPECT_EQ(bytes.back(), 1) << "little-endian score";
}

TEST_F(HighScoreTest, DamagedFilesGiveTheDefaultTable) {
    std::vector<HighScoreEntry> one(1);
    one[0].name = "Ann";
    one[0].score = 42;
    const std::vector<uint8_t> good = EncodeHighScores(one);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> noise(600);
    // A fixed formula keeps the noise the same on every run. It begins with 7 and 138, which is
    // negative as a signed 16-bit count.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 131 + 7);
    // Counts and lengths that promise more than the file holds must be refused before they are
    // used: FF 7F is a count of 32767 with one record behind it, and 00 7F a length of 32512 with
    // four bytes left.
    const Case cases[] = {
        {"empty", {}},
        {"count only", {1, 0}},
        {"cut in a name", {1, 0, 3, 0, 'A', 'n'}},
        {"cut in a score", std::vector<uint8_t>(good.begin(), good.end() - 2)},
        {"negative count", {0xFF, 0xFF}},
        {"huge count", {0xFF, 0x7F, 3, 0, 'A', 'n', 'n', 1, 0, 0, 0}},
        {"count over ten", {11, 0}},
        {"negative length", {1, 0, 0xFF, 0xFF, 1, 0, 0, 0}},
        {"huge length", {1, 0, 0x00, 0x7F, 1, 0, 0, 0}},
        {"noise", noise},
    };
    for (const Case& c : cases) {
        WriteFile("damaged", c.bytes);
        std::unique_ptr<HighScoreBox> box(Make("damaged"));
        EXPECT_EQ(Scores(*box), (std::vector<uint32_t>{9, 9, 8, 8, 7, 7, 6, 6, 5, 5})) << c.name;
        box->tableRedraw = 0;
    }
    WriteFile("damaged", good);
    std::unique_ptr<HighScoreBox> box(Make("damaged"));
    // A table shorter than ten rows is accepted as it stands and is not filled up with defaults.
    EXPECT_EQ(Scores(*box), (std::vector<uint32_t>{42})) << "a good file is read";
    WriteFile("damaged", {0, 0});
    std::unique_ptr<HighScoreBox> empty(Make("damaged"));
    EXPECT_TRUE(empty->entries.empty()) << "a count of 0 is an empty table";
    EXPECT_EQ(empty->InsertScore(1000), -1);
}

// Ends the process at once, without destructors, so the box can't save again on its way out. The
// exit code 3 is what the parent test looks for; other steps pass through.
void StopAtHalf(port::win32::AtomicWriteStep step) {
    if (step == port::win32::AtomicWriteStep::kHalfWritten) std::_Exit(3);
}

// Run in a child only: saves a table and stops half-way through the write.
TEST(HighScoreChild, SaveStoppedHalfWay) {
    // The parent sets this variable to its own root, so an ordinary run of the whole suite skips
    // the test.
    const char* dir = std::getenv("VESKER_HIGHSCORE_ROOT");
    if (!dir) GTEST_SKIP() << "runs only as the child of AWriteStoppedHalfWayKeepsTheOldFile";
    gRootDirectory = dir;
    gGameMode = kModeBall;
    gPointsToWin = 50;
    HighScoreBox box("half", "t", "s", nullptr, 640, 395);
    // The constructor reads the parent's file, so the table is rebuilt to make the interrupted
    // write differ from what is on disk.
    box.BuildDefaultTable();
    port::win32::SetAtomicWriteHook(StopAtHalf);
    box.SaveTable();
    ADD_FAILURE() << "the write was not stopped";
}

TEST_F(HighScoreTest, AWriteStoppedHalfWayKeepsTheOldFile) {
    std::vector<HighScoreEntry> old(1);
    old[0].name = "Old";
    old[0].score = 7;
    const std::vector<uint8_t> bytes = EncodeHighScores(old);
    WriteFile("half", bytes);
    const testsupport::ChildResult child = testsupport::RunTestInChild(
        "HighScoreChild.SaveStoppedHalfWay", {{"VESKER_HIGHSCORE_ROOT", root}});
    ASSERT_TRUE(child.started);
    // Code 3 proves that the child reached the half-way step; a skipped or failed child would end
    // with another code and prove nothing about the file.
    EXPECT_EQ(child.exitCode, 3);
    EXPECT_EQ(ReadFile("half"), bytes);
}

} // namespace
