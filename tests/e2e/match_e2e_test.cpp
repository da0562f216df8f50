// The real game program plays matches headless, straight from VESKER_MATCH, on a stepped
// clock: each run twice, with the same summary line both times.
#include "platform/core/settings.h"
#include "sampleLevels.h"
#include "support/golden.h"
#include "world/levelFormat.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One installation of the sample tree for the whole suite.
class MatchProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new fs::path(fs::path(testsupport::MakeTempDir("vesker-match")) / "data");
        const std::string registry = (dir->parent_path() / "install.reg").string();
        const std::string command = "VESKER_REGISTRY='" + registry + "' '" + VESKER_MKDATA_PATH +
                                    "' --install '" + dir->string() + "' >/dev/null";
        const int status = std::system(command.c_str());
        installed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(installed) << "mkdata --install failed"; }

    // Writes a level into the tree's "levels" directory.
    static void WriteLevel(const std::string& name, const LevelFile& level) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(level.Encode(&bytes, &error)) << error;
        std::ofstream out(*dir / "levels" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Runs vesker with a fresh copy of the installation's registry (kept in *registryOut).
    static Outcome Run(const std::vector<std::string>& settings,
                       std::string* registryOut = nullptr) {
        const fs::path run = testsupport::MakeTempDir("vesker-match-run");
        const fs::path registry = run / "registry.reg";
        fs::copy_file(dir->parent_path() / "install.reg", registry);
        if (registryOut) *registryOut = registry.string();
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("VESKER_", 0) == 0 && entry.rfind("VESKER_HEADLESS=", 0) != 0) continue;
            env.push_back(entry);
        }
        env.push_back("VESKER_REGISTRY=" + registry.string());
        for (const std::string& s : settings) env.push_back(s);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = std::string(VESKER_BINARY_DIR) + "/vesker";
        std::vector<char*> argv = {program.data(), nullptr};
        const std::string out = (run / "stdout.txt").string();
        const std::string err = (run / "stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = 0;
        Outcome outcome;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        outcome.output = ReadText(out);
        outcome.errors = ReadText(err);
        return outcome;
    }

    // The one summary line of a run ("match mode=..."), empty when there is none.
    static std::string SummaryLine(const Outcome& outcome) {
        std::istringstream lines(outcome.output);
        std::string line, found;
        int count = 0;
        while (std::getline(lines, line)) {
            if (line.rfind("match mode=", 0) == 0) {
                found = line;
                ++count;
            }
        }
        return count == 1 ? found : std::string();
    }

    // Runs twice; both runs end with 0 and print the same single summary line.
    static std::string RunTwice(const std::vector<std::string>& settings,
                                std::string* registryOut = nullptr) {
        const Outcome first = Run(settings, registryOut);
        const Outcome second = Run(settings);
        EXPECT_EQ(first.exitCode, 0) << first.errors;
        EXPECT_EQ(second.exitCode, 0) << second.errors;
        const std::string line = SummaryLine(first);
        EXPECT_FALSE(line.empty()) << first.output << first.errors;
        EXPECT_EQ(SummaryLine(second), line) << "the second run differs";
        EXPECT_EQ(first.errors.find("Assertion failed"), std::string::npos) << first.errors;
        return line;
    }

    static LevelFile Arena(int mode) {
        LevelFile level;
        level.header.mode = mode;
        level.header.circuitIndex = 1;
        level.header.levelNumber = 1;
        ArenaRecord arena;
        arena.position = Vec3{0.0f, 0.0f, 0.0f};
        arena.gridWidth = 2;
        arena.gridHeight = 2;
        level.records.push_back(arena);
        const float lo = 10.0f, hi = 290.0f;
        const Vec2 corners[4] = {{lo, lo}, {lo, hi}, {hi, hi}, {hi, lo}};
        for (int i = 0; i < 4; ++i) {
            WallRecord wall;
            wall.endA = corners[i];
            wall.endB = corners[(i + 1) % 4];
            wall.position =
                Vec3{(wall.endA.x + wall.endB.x) / 2, (wall.endA.y + wall.endB.y) / 2, 0};
            level.records.push_back(wall);
        }
        return level;
    }

    static MarkerRecord PlayerStart(Vec3 position, float heading) {
        MarkerRecord start;
        start.kind = 0;
        start.position = position;
        start.angles = Vec3{0.0f, 0.0f, heading};
        start.startSlot = 1;
        start.cycleType = 2;
        return start;
    }

    static inline fs::path* dir = nullptr;
    static inline bool installed = false;
};

std::string Field(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return "";
    const size_t start = at + name.size() + 2;
    return line.substr(start, line.find(' ', start) - start);
}

TEST_F(MatchProgram, AWarWithoutOpponentsIsWonAndUnlocksTheRiddenCycle) {
    LevelFile level = Arena(2);
    level.header.timeLimit = 3600;
    level.records.push_back(PlayerStart(Vec3{150.0f, 150.0f, 0.0f}, 0.0f));
    WriteLevel("e2ewar.dat", level);
    std::string registry;
    const std::string line = RunTwice({"VESKER_MATCH=war file", "VESKER_ANSWERS=file:e2ewar.dat",
                                       "VESKER_FRAME_MS=48", "VESKER_MAX_FRAMES=5000"},
                                      &registry);
    // WINNER, then the banner and the high-score box ran out and ended the loop.
    EXPECT_EQ(Field(line, "mode"), "war") << line;
    EXPECT_EQ(Field(line, "result"), "WINNER") << line;
    // The win stored the ridden cycle (type 2) with the defaults.
    setenv("VESKER_REGISTRY", registry.c_str(), 1);
    uint8_t mask[4] = {};
    uint32_t size = sizeof mask;
    ASSERT_TRUE(ReadRegistryBinary(kGameSettingsKey, "RAM Config", mask, &size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(mask[0] | mask[1] << 8, 0x245 | (1 << 2));
}

TEST_F(MatchProgram, AGeneratedLevelWithoutInputStopsAtTheFrameLimit) {
    const std::string line =
        RunTwice({"VESKER_MATCH=war 1 1", "VESKER_FRAME_MS=16", "VESKER_MAX_FRAMES=120"});
    EXPECT_EQ(Field(line, "result"), "FRAME_LIMIT") << line;
    EXPECT_EQ(Field(line, "mode"), "war") << line;
}

TEST_F(MatchProgram, AWarOnAGeneratedLevelWithEveryArenaObjectRunsTheSameTwice) {
    // Circuit 3, level 2: pop walls, a coat booth, spools, two flails (one with explosive
    // weights), bombs and dispensers, and computer riders.
    const mkdata::SampleLevel* chosen = nullptr;
    for (const mkdata::SampleLevel& level : mkdata::SampleLevels()) {
        if (level.fileName == "rw0202.dat") chosen = &level;
    }
    ASSERT_NE(chosen, nullptr);
    std::set<uint32_t> tags;
    int explosiveFlails = 0;
    for (const LevelRecord& record : chosen->file.records) {
        tags.insert(RecordTag(record));
        if (const auto* flail = std::get_if<FlailRecord>(&record))
            explosiveFlails += flail->flags & 1;
    }
    for (uint32_t tag : {PopWallRecord::kTag, PainterRecord::kTag, SpoolRecord::kTag,
                         FlailRecord::kTag, BombRecord::kTag, DispenserRecord::kTag}) {
        EXPECT_EQ(tags.count(tag), 1u) << FourCharTagText(tag);
    }
    EXPECT_GE(explosiveFlails, 1);
    // Past the first throw of the explosive weights (tick 459) and their blast 120 ticks on.
    const std::string line =
        RunTwice({"VESKER_MATCH=war 3 2", "VESKER_FRAME_MS=16", "VESKER_MAX_FRAMES=720"});
    EXPECT_EQ(Field(line, "result"), "FRAME_LIMIT") << line;
    EXPECT_EQ(Field(line, "mode"), "war") << line;
}

TEST_F(MatchProgram, ARaceThroughThreeGatesIsFinished) {
    LevelFile level = Arena(1);
    level.header.laps = 1;
    level.header.gatesPerLap = 3;
    level.header.qualifyingTime = 3600;
    level.header.gateOrder[0] = 1;
    level.header.gateOrder[1] = 2;
    level.header.gateOrder[2] = 3;
    for (int n = 1; n <= 3; ++n) {
        GateRecord gate;
        gate.number = n;
        gate.position = Vec3{150.0f, 60.0f + 50.0f * float(n), 0.0f};
        gate.pillarA.position = Vec3{138.0f, gate.position.y, 0.0f};
        gate.pillarB.position = Vec3{162.0f, gate.position.y, 0.0f};
        level.records.push_back(gate);
    }
    MarkerRecord start = PlayerStart(Vec3{150.0f, 40.0f, 0.0f}, 0.0f);
    start.startGate = 1; // a gate number
    start.direction = 1;
    level.records.push_back(start);
    WriteLevel("e2erace.dat", level);
    const fs::path script = fs::path(testsupport::MakeTempDir("vesker-race")) / "input.txt";
    // The finishing time enters the level's table: a name is typed when the box has opened.
    std::ofstream(script) << "0 key down W\n60000 text Ann\n60100 key down Return\n"
                          << "60150 key up Return\n";
    const std::string line = RunTwice({"VESKER_MATCH=race file", "VESKER_ANSWERS=file:e2erace.dat",
                                       "VESKER_INPUT_SCRIPT=" + script.string(),
                                       "VESKER_FRAME_MS=32", "VESKER_MAX_FRAMES=6000"});
    // The loop ended by itself: the qualifying box, then the high-score box after the name.
    EXPECT_EQ(Field(line, "mode"), "race") << line;
    EXPECT_EQ(Field(line, "result"), "QUALIFIED") << line;
    EXPECT_NE(line.find("riders=player:0:1:"), std::string::npos) << "one lap done: " << line;
}

TEST_F(MatchProgram, ABallPushedThroughTheGoalMouthWinsAtTimeUp) {
    LevelFile level = Arena(0);
    level.header.timeLimit = 60 * 40;
    level.header.pointsToWin = 1;
    level.header.pointSpread = 0;
    level.header.ballVariant = 1;
    GoalRecord goal;
    goal.position = Vec3{150.0f, 100.0f, 0.0f};
    goal.heading = 0.0f; // the mouth faces +y, towards the rider
    goal.size = 2;
    level.records.push_back(goal);
    BombRecord ball;
    ball.position = Vec3{150.0f, 115.0f, 0.5f};
    ball.kind = 0;
    level.records.push_back(ball);
    level.records.push_back(PlayerStart(Vec3{150.0f, 130.0f, 0.0f}, 180.0f));
    WriteLevel("e2eball.dat", level);
    const fs::path script = fs::path(testsupport::MakeTempDir("vesker-ball")) / "input.txt";
    std::ofstream(script) << "0 key down W\n";
    const std::string line = RunTwice({"VESKER_MATCH=ball file", "VESKER_ANSWERS=file:e2eball.dat",
                                       "VESKER_INPUT_SCRIPT=" + script.string(),
                                       "VESKER_FRAME_MS=32", "VESKER_MAX_FRAMES=8000"});
    EXPECT_EQ(Field(line, "mode"), "ball") << line;
    EXPECT_EQ(Field(line, "home"), "1") << line;
    EXPECT_EQ(line.find("riders=player:1:"), line.find("riders="))
        << "the goal is the player's: " << line;
    EXPECT_EQ(Field(line, "result"), "WON") << line;
}

} // namespace
