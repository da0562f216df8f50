// The real game program, headless on a stepped clock, plays a generated level with a computer
// rider until the time is up, is asked to play again, plays the same level a second time and
// then leaves: the outcome of each match is the one the rules give for its printed scores and
// states.
#include "match/rider.h"
#include "sampleLevels.h"
#include "support/golden.h"
#include "world/levelFormat.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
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

// Installs the sample tree, then replaces one generated level with a copy of itself whose
// time limit is short.
bool InstallWithShortLevel(const fs::path& dir, const std::string& fileName, int32_t ticks) {
    const std::string registry = (dir.parent_path() / "install.reg").string();
    const std::string command = "VESKER_REGISTRY='" + registry + "' '" + VESKER_MKDATA_PATH +
                                "' --install '" + dir.string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    for (const mkdata::SampleLevel& sample : mkdata::SampleLevels()) {
        if (sample.fileName != fileName) continue;
        LevelFile level = sample.file;
        level.header.timeLimit = ticks;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!level.Encode(&bytes, &error)) return false;
        std::ofstream out(dir / "levels" / fileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bool(out);
    }
    return false;
}

Outcome RunVesker(const fs::path& dir, const std::vector<std::string>& settings) {
    const fs::path run = testsupport::MakeTempDir("vesker-again-run");
    const fs::path registry = run / "registry.reg";
    fs::copy_file(dir.parent_path() / "install.reg", registry);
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
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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

// The summary lines of a run ("match mode=..."), one per match.
std::vector<std::string> SummaryLines(const Outcome& outcome) {
    std::istringstream lines(outcome.output);
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("match mode=", 0) == 0) found.push_back(line);
    return found;
}

std::string Field(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return "";
    const size_t start = at + name.size() + 2;
    return line.substr(start, line.find(' ', start) - start);
}

struct RiderLine {
    std::string name;
    int score = 0;
    int laps = 0;
    int state = 0;
};

// The riders of a summary line: "name:score:laps:state" separated by commas.
std::vector<RiderLine> Riders(const std::string& line) {
    std::vector<RiderLine> riders;
    std::istringstream list(Field(line, "riders"));
    for (std::string entry; std::getline(list, entry, ',');) {
        RiderLine rider;
        std::istringstream fields(entry);
        std::string score, laps, state;
        std::getline(fields, rider.name, ':');
        std::getline(fields, score, ':');
        std::getline(fields, laps, ':');
        std::getline(fields, state, ':');
        rider.score = std::atoi(score.c_str());
        rider.laps = std::atoi(laps.c_str());
        rider.state = std::atoi(state.c_str());
        riders.push_back(rider);
    }
    return riders;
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

TEST(PlayAgainProgram, ALostWarIsPlayedAgainOnTheSameLevelAndThenLeft) {
    // "Bomb School": a training war level (no points target) with one computer rider, here
    // with 12 seconds on the clock.
    const fs::path dir = fs::path(testsupport::MakeTempDir("vesker-again")) / "data";
    ASSERT_TRUE(InstallWithShortLevel(dir, "rw0001.dat", 60 * 12));
    // Return on the play-again question takes its first button ("yes") the first time; the
    // second time Right moves to "no" first. Each match takes about 30 s of clock: the rules
    // box, the countdown, the time on the clock and the end banner.
    const fs::path script = fs::path(testsupport::MakeTempDir("vesker-again-input")) / "in.txt";
    std::ofstream(script) << "45000 key down Return\n45100 key up Return\n"
                          << "95000 key down Right\n95100 key up Right\n"
                          << "95500 key down Return\n95600 key up Return\n";
    const Outcome run =
        RunVesker(dir, {"VESKER_MATCH=war 1 1", "VESKER_INPUT_SCRIPT=" + script.string(),
                        "VESKER_FRAME_MS=96", "VESKER_MAX_FRAMES=2000"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("Assertion failed"), std::string::npos) << run.errors;
    const std::vector<std::string> lines = SummaryLines(run);
    ASSERT_EQ(lines.size(), 2u) << run.output << run.errors;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Field(line, "mode"), "war");
        const std::vector<RiderLine> riders = Riders(line);
        ASSERT_EQ(riders.size(), 2u) << "the player and the computer rider";
        EXPECT_EQ(riders[0].name, "player");
        EXPECT_EQ(Field(line, "result"), WarResultByTheRules(riders));
        EXPECT_NE(Field(line, "result"), "WINNER") << "a won level is not offered again";
    }
    // The second match starts from the level as loaded, with the same input: nothing of the
    // first match carries over, so it plays out the same, bit for bit.
    EXPECT_EQ(lines[0], lines[1]);
}

// A single-play ball game decided at time-up (Part of the ball rules): H home goals, A away
// goals.
std::string BallResultByTheRules(int home, int away, bool awayTeam, int pointsToWin, int spread) {
    if (awayTeam && away > home) return "LOST";
    if (home >= pointsToWin && away < home && home - away >= spread) return "WON";
    return "TRY_AGAIN";
}

TEST(PlayAgainProgram, ABallGameAgainstAComputerRiderEndsAtTimeUpAsItsGoalsSayAndIsLeft) {
    // "Grass Bowl": a ball level with one computer rider, here with 12 seconds on the clock.
    const fs::path dir = fs::path(testsupport::MakeTempDir("vesker-again")) / "data";
    ASSERT_TRUE(InstallWithShortLevel(dir, "rb0101.dat", 60 * 12));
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
                        "VESKER_FRAME_MS=96", "VESKER_MAX_FRAMES=2000"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("Assertion failed"), std::string::npos) << run.errors;
    const std::vector<std::string> lines = SummaryLines(run);
    ASSERT_EQ(lines.size(), 1u) << run.output << run.errors;
    const std::string& line = lines[0];
    EXPECT_EQ(Field(line, "mode"), "ball") << line;
    const std::vector<RiderLine> riders = Riders(line);
    ASSERT_EQ(riders.size(), 2u) << line;
    const int home = std::atoi(Field(line, "home").c_str());
    const int away = std::atoi(Field(line, "away").c_str());
    // The player's goals are the home team's, the computer rider's the away team's.
    EXPECT_EQ(home, riders[0].score) << line;
    EXPECT_EQ(away, riders[1].score) << line;
    EXPECT_EQ(Field(line, "result"),
              BallResultByTheRules(home, away, true, header->pointsToWin, header->pointSpread))
        << line;
}

} // namespace
