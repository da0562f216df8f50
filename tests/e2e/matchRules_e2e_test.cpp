// The real game program, headless on a stepped clock, plays matches against computer riders
// to their end and answers the play-again question: the outcome of each match is the one the
// rules give for its printed scores and states, and a match played again on the same level
// starts afresh.
#include "match/rider.h"
#include "sampleLevels.h"
#include "support/childProcess.h"
#include "support/golden.h"
#include "support/matchSummary.h"
#include "support/walledSquare.h"
#include "world/levelFormat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Outcome = testsupport::ProgramRun;

// Installs the sample tree; its data directory, or empty when mkdata failed.
fs::path Install() {
    return testsupport::InstallSampleTree(VESKER_MKDATA_PATH, "vesker-again");
}

// Writes a level into the tree's "levels" directory.
bool WriteLevel(const fs::path& dir, const std::string& fileName, const LevelFile& level) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!level.Encode(&bytes, &error)) return false;
    std::ofstream out(dir / "levels" / fileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Installs the sample tree, then replaces one generated level with a copy of itself whose
// time limit is short.
fs::path InstallWithShortLevel(const std::string& fileName, int32_t ticks) {
    const fs::path dir = Install();
    if (dir.empty()) return {};
    for (const mkdata::SampleLevel& sample : mkdata::SampleLevels()) {
        if (sample.fileName != fileName) continue;
        LevelFile level = sample.file;
        level.header.timeLimit = ticks;
        return WriteLevel(dir, fileName, level) ? dir : fs::path();
    }
    return {};
}

Outcome RunVesker(const fs::path& dir, const std::vector<std::string>& settings) {
    return testsupport::RunGameOnTree(dir.string(), "vesker-again-run", settings);
}

using testsupport::SummaryField;
using RiderLine = testsupport::SummaryRider;

std::vector<std::string> SummaryLines(const Outcome& outcome) {
    return testsupport::SummaryLines(outcome.output);
}

// A single-play war without a points target: the local rider (listed first) wins only when
// every other rider is out, is over when it is out itself, and otherwise the time is up.
std::string WarResultByTheRules(const std::vector<RiderLine>& riders) {
    if (riders.empty()) return "";
    bool othersOut = true;
    for (size_t i = 1; i < riders.size(); ++i) othersOut &= riders[i].state == kRiderOut;
    if (othersOut) return "WINNER";
    if (riders[0].state == kRiderOut) return "GAME_OVER";
    return "TIME_IS_UP";
}

TEST(MatchRulesProgram, ALostWarIsPlayedAgainOnTheSameLevelAndThenLeft) {
    // "Bomb School": a training war level (no points target) with two computer riders, here
    // with 12 seconds on the clock.
    const fs::path dir = InstallWithShortLevel("rw0001.dat", 60 * 12);
    ASSERT_FALSE(dir.empty());
    // Return on the play-again question takes its first button ("yes") the first time; the
    // second time Right moves to "no" first. Each match takes about 30 s of clock: the rules
    // box, the countdown, the time on the clock and the end banner.
    const fs::path script = fs::path(testsupport::MakeTempDir("vesker-again-input")) / "in.txt";
    std::ofstream(script) << "45000 key down Return\n45100 key up Return\n"
                          << "95000 key down Right\n95100 key up Right\n"
                          << "95500 key down Return\n95600 key up Return\n";
    const Outcome run =
        RunVesker(dir, {"VESKER_MATCH=war 1 1", "VESKER_INPUT_SCRIPT=" + script.string(),
                        "VESKER_FRAME_MS=240", "VESKER_MAX_FRAMES=1000"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("Assertion failed"), std::string::npos) << run.errors;
    const std::vector<std::string> lines = SummaryLines(run);
    ASSERT_EQ(lines.size(), 2u) << run.output << run.errors;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(SummaryField(line, "mode"), "war");
        const std::vector<RiderLine> riders = testsupport::SummaryRiders(line);
        ASSERT_EQ(riders.size(), 3u) << "the player and the two computer riders";
        EXPECT_EQ(riders[0].name, "player");
        EXPECT_EQ(SummaryField(line, "result"), WarResultByTheRules(riders));
        EXPECT_NE(SummaryField(line, "result"), "WINNER") << "a won level is not offered again";
    }
    // The second match starts from the level as loaded, with the same input: nothing of the
    // first match carries over, so it plays out the same, bit for bit.
    EXPECT_EQ(lines[0], lines[1]);
}

// The ball game's result of a single-play match decided at time-up: H home goals, A away
// goals.
std::string BallResultByTheRules(int home, int away, bool awayTeam, int pointsToWin, int spread) {
    if (awayTeam && away > home) return "LOST";
    if (home >= pointsToWin && away < home && home - away >= spread) return "WON";
    return "TRY_AGAIN";
}

TEST(MatchRulesProgram, ABallGameAgainstAComputerRiderEndsAtTimeUpAsItsGoalsSayAndIsLeft) {
    // "Grass Bowl": a ball level with one computer rider, here with 12 seconds on the clock.
    const fs::path dir = InstallWithShortLevel("rb0101.dat", 60 * 12);
    ASSERT_FALSE(dir.empty());
    const LevelHeader* header = nullptr;
    for (const mkdata::SampleLevel& sample : mkdata::SampleLevels())
        if (sample.fileName == "rb0101.dat") header = &sample.file.header;
    ASSERT_NE(header, nullptr);
    // No to the play-again question: Right moves to "no", Return takes it.
    const fs::path script = fs::path(testsupport::MakeTempDir("vesker-again-input")) / "in.txt";
    std::ofstream(script) << "80000 key down Right\n80100 key up Right\n"
                          << "80500 key down Return\n80600 key up Return\n";
    const Outcome run =
        RunVesker(dir, {"VESKER_MATCH=ball 2 1", "VESKER_INPUT_SCRIPT=" + script.string(),
                        "VESKER_FRAME_MS=240", "VESKER_MAX_FRAMES=1000"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("Assertion failed"), std::string::npos) << run.errors;
    const std::vector<std::string> lines = SummaryLines(run);
    ASSERT_EQ(lines.size(), 1u) << run.output << run.errors;
    const std::string& line = lines[0];
    EXPECT_EQ(SummaryField(line, "mode"), "ball") << line;
    const std::vector<RiderLine> riders = testsupport::SummaryRiders(line);
    ASSERT_EQ(riders.size(), 2u) << line;
    const int home = std::atoi(SummaryField(line, "home").c_str());
    const int away = std::atoi(SummaryField(line, "away").c_str());
    // The player's goals are the home team's, the computer rider's the away team's.
    EXPECT_EQ(home, riders[0].score) << line;
    EXPECT_EQ(away, riders[1].score) << line;
    EXPECT_EQ(SummaryField(line, "result"),
              BallResultByTheRules(home, away, true, header->pointsToWin, header->pointSpread))
        << line;
}

// A race of one lap through three gates in a line, the player holding Accel and a computer
// racer starting beside it: the player finishes and qualifies (the finish ends the match, a
// won level is not offered again), the computer racer is listed with its laps.
TEST(MatchRulesProgram, ARaceWithAComputerRacerEndsWhenThePlayerFinishes) {
    const fs::path dir = Install();
    ASSERT_FALSE(dir.empty());
    LevelFile level;
    level.header.mode = 1;
    level.header.circuitIndex = 1;
    level.header.levelNumber = 1;
    level.header.laps = 1;
    level.header.gatesPerLap = 3;
    level.header.qualifyingTime = 3600;
    for (int n = 0; n < 3; ++n) level.header.gateOrder[n] = n + 1;
    testsupport::AddWalledSquare(&level, 10.0f, 290.0f, 2);
    for (int n = 1; n <= 3; ++n) {
        GateRecord gate;
        gate.number = n;
        gate.position = Vec3{150.0f, 60.0f + 50.0f * float(n), 0.0f};
        gate.pillarA.position = Vec3{130.0f, gate.position.y, 0.0f};
        gate.pillarB.position = Vec3{170.0f, gate.position.y, 0.0f};
        level.records.push_back(gate);
    }
    for (int slot : {1, 3}) {
        MarkerRecord start;
        start.kind = 0;
        start.position = Vec3{slot == 1 ? 145.0f : 158.0f, 40.0f, 0.0f};
        start.startSlot = slot;
        start.cycleType = 2;
        start.startGate = 1;
        start.direction = 1;
        if (slot == 3) {
            start.riderType = 1;
            start.personality = 4; // a racer
        }
        level.records.push_back(start);
    }
    ASSERT_TRUE(WriteLevel(dir, "e2erace.dat", level));
    // The finishing time enters the level's table: a name is typed once the box has opened.
    const fs::path script = fs::path(testsupport::MakeTempDir("vesker-again-input")) / "in.txt";
    std::ofstream(script) << "0 key down W\n60000 text Ann\n60100 key down Return\n"
                          << "60150 key up Return\n";
    const Outcome run = RunVesker(dir, {"VESKER_MATCH=race file", "VESKER_ANSWERS=file:e2erace.dat",
                                        "VESKER_INPUT_SCRIPT=" + script.string(),
                                        "VESKER_FRAME_MS=240", "VESKER_MAX_FRAMES=1000"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("Assertion failed"), std::string::npos) << run.errors;
    const std::vector<std::string> lines = SummaryLines(run);
    ASSERT_EQ(lines.size(), 1u) << run.output << run.errors;
    const std::string& line = lines[0];
    EXPECT_EQ(SummaryField(line, "mode"), "race") << line;
    EXPECT_EQ(SummaryField(line, "result"), "QUALIFIED") << line;
    const std::vector<RiderLine> riders = testsupport::SummaryRiders(line);
    ASSERT_EQ(riders.size(), 2u) << line;
    EXPECT_EQ(riders[0].name, "player") << line;
    EXPECT_EQ(riders[0].laps, 1) << "the player's finish ended the race: " << line;
    EXPECT_LE(riders[1].laps, 1) << line;
}

} // namespace
