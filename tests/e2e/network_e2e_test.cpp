// Three real game programs on loopback play one network war match: a host and two joiners
// go through the lobby by its scripted answers and play in lockstep (on the real clock: the
// lockstep paces itself) with the level's computer rider until the match time is up; all
// three print the same final positions and scores. Lost plain messages are asked for again; a
// peer that reports itself out of step is caught by everybody at one frame; a peer that
// vanishes is reported as gone.
#include "support/golden.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Player {
    std::string name;
    fs::path out;
    fs::path err;
    pid_t pid = -1;
    int exitCode = -1;
    std::string output;
    std::string errors;
    // The one summary line ("match mode=..."), empty when there is not exactly one. Its home
    // and away points are the local player's side, so they are left out.
    std::string Summary() const {
        std::istringstream lines(output);
        std::string line, found;
        int count = 0;
        while (std::getline(lines, line)) {
            if (line.rfind("match mode=", 0) == 0) {
                found = line;
                ++count;
            }
        }
        if (count != 1) return std::string();
        for (const char* field : {" home=", " away="}) {
            const std::size_t at = found.find(field);
            if (at == std::string::npos) continue;
            found.erase(at, found.find(' ', at + 1) - at);
        }
        return found;
    }
    // The frame the match ended at on this machine ("network: the match ends at frame N"),
    // or the frame an error stopped it at; empty when neither.
    std::string EndFrame(const char* text) const {
        const std::size_t at = errors.find(text);
        if (at == std::string::npos) return std::string();
        const std::size_t from = at + std::strlen(text);
        return errors.substr(from, errors.find('\n', from) - from);
    }
};

class NetworkProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new fs::path(fs::path(testsupport::MakeTempDir("vesker-net")) / "data");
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
    void SetUp() override {
        ASSERT_TRUE(installed) << "mkdata --install failed";
        // A port block of this test's own (outside the stand-in test's range), so parallel
        // runs never find each other's sessions.
        port = 61000 + int(getpid() % 180) * 24;
    }

    // Starts one program; settings are added to the common ones.
    Player Start(const std::string& role, const std::string& name,
                 const std::vector<std::string>& settings) {
        Player p;
        p.name = name;
        const fs::path run = testsupport::MakeTempDir("vesker-net-run");
        const fs::path registry = run / "registry.reg";
        fs::copy_file(dir->parent_path() / "install.reg", registry);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("VESKER_", 0) == 0 && entry.rfind("VESKER_HEADLESS=", 0) != 0) continue;
            env.push_back(entry);
        }
        for (const std::string& s :
             {"VESKER_REGISTRY=" + registry.string(), std::string("VESKER_MATCH=war 1 1"),
              "VESKER_NET=" + role, "VESKER_NET_NAME=" + name, std::string("VESKER_NET_PLAYERS=3"),
              // "Bomb Bay": its heavy computer rider joins every network war there.
              std::string("VESKER_NET_LEVEL=2"), "VESKER_DPLAY_PORT=" + std::to_string(port),
              std::string("VESKER_DPLAY_ENUM_MS=400"),
              std::string("VESKER_DIALOG_TIMEOUT_MS=90000")})
            env.push_back(s);
        for (const std::string& s : settings) env.push_back(s);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = std::string(VESKER_BINARY_DIR) + "/vesker";
        std::vector<char*> argv = {program.data(), nullptr};
        p.out = run / "stdout.txt";
        p.err = run / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, p.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, p.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (posix_spawn(&p.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            p.pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return p;
    }

    // Waits (at most limitSeconds in all) for the program to end and reads what it wrote.
    static void Finish(Player& p, std::chrono::steady_clock::time_point until) {
        int status = 0;
        while (p.pid > 0) {
            const pid_t done = waitpid(p.pid, &status, WNOHANG);
            if (done == p.pid) break;
            if (std::chrono::steady_clock::now() > until) {
                kill(p.pid, SIGKILL);
                waitpid(p.pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (p.pid > 0 && WIFEXITED(status)) p.exitCode = WEXITSTATUS(status);
        p.output = ReadText(p.out);
        p.errors = ReadText(p.err);
    }

    // Waits until the program's standard error holds the text (or the time is up).
    static bool WaitFor(const Player& p, const std::string& text, int seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (ReadText(p.err).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Host first, then the two joiners once the host's session is open.
    std::vector<Player> StartThree(const std::vector<std::string>& all,
                                   const std::vector<std::string>& lastOnly = {}) {
        std::vector<Player> players;
        players.push_back(Start("host", "Ann", all));
        EXPECT_TRUE(WaitFor(players[0], "network: hosting", 60)) << ReadText(players[0].err);
        players.push_back(Start("join", "Bob", all));
        std::vector<std::string> last = all;
        last.insert(last.end(), lastOnly.begin(), lastOnly.end());
        players.push_back(Start("join", "Cy", last));
        return players;
    }

    static void FinishAll(std::vector<Player>& players, int seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (Player& p : players) Finish(p, until);
    }

    static fs::path* dir;
    static bool installed;
    int port = 0;
};

fs::path* NetworkProgram::dir = nullptr;
bool NetworkProgram::installed = false;

TEST_F(NetworkProgram, ThreePlayersAndAComputerRiderPlayAWarToItsTimeUp) {
    // A one-minute war: 3600 ticks once the start countdown is over.
    std::vector<Player> players = StartThree({"VESKER_NET_VALUE=1", "VESKER_MAX_FRAMES=20000"});
    FinishAll(players, 1200);
    for (const Player& p : players) {
        EXPECT_EQ(p.exitCode, 0) << p.name << "\n" << p.errors;
        EXPECT_NE(p.errors.find("dialog 129: ended with 1"), std::string::npos) << p.name;
        EXPECT_EQ(p.errors.find("Multiplayer Error!"), std::string::npos) << p.name << "\n"
                                                                          << p.errors;
        EXPECT_EQ(p.errors.find("out of step"), std::string::npos) << p.name;
    }
    const std::string line = players[0].Summary();
    ASSERT_FALSE(line.empty()) << players[0].output << players[0].errors;
    // The time-up, not the frame limit, decided on every machine at the same frame.
    EXPECT_NE(line.find("result=OVER"), std::string::npos) << line;
    const std::string frame = players[0].EndFrame("network: the match ends at frame ");
    ASSERT_FALSE(frame.empty()) << players[0].errors;
    for (const Player& p : players)
        EXPECT_EQ(p.EndFrame("network: the match ends at frame "), frame) << p.name;
    const int ticks = std::atoi(line.substr(line.find("ticks=") + 6).c_str());
    EXPECT_GT(ticks, 3600) << line;
    // Each player's rider by name, and the computer rider.
    for (const char* name : {"Ann:", "Bob:", "Cy:", "Warden:"})
        EXPECT_NE(line.find(name), std::string::npos) << line;
    EXPECT_EQ(players[1].Summary(), line);
    EXPECT_EQ(players[2].Summary(), line);
}

TEST_F(NetworkProgram, LostPlainMessagesAreAskedForAgainAndThePlayersStayInStep) {
    // A fifth of the plain messages (frames, resend requests) are lost on the way; the host
    // ends the match at frame 80 as its End Game command does.
    std::vector<Player> players =
        StartThree({"VESKER_DPLAY_DROP=0.2", "VESKER_NET_QUIT_FRAME=80", "VESKER_MAX_FRAMES=3000"});
    FinishAll(players, 900);
    for (const Player& p : players) {
        EXPECT_EQ(p.exitCode, 0) << p.name << "\n" << p.errors;
        EXPECT_EQ(p.errors.find("Multiplayer Error!"), std::string::npos) << p.name << "\n"
                                                                          << p.errors;
        EXPECT_EQ(p.errors.find("out of step"), std::string::npos) << p.name;
        EXPECT_EQ(p.EndFrame("network: the match ends at frame "), "80") << p.name;
    }
    const std::string line = players[0].Summary();
    ASSERT_FALSE(line.empty()) << players[0].output << players[0].errors;
    EXPECT_NE(line.find("result=OVER"), std::string::npos) << line;
    EXPECT_EQ(players[1].Summary(), line);
    EXPECT_EQ(players[2].Summary(), line);
}

TEST_F(NetworkProgram, APeerOutOfStepIsCaughtAndEveryPeerStopsAtOneFrame) {
    // The last joiner reports its rider one bit off from frame 40 on. The others find it at
    // frame 40 and name it in their frame 41, which stops every machine, the last joiner too.
    std::vector<Player> players = StartThree(
        {"VESKER_MAX_FRAMES=1500", "VESKER_NET_QUIT_FRAME=400"}, {"VESKER_NET_PERTURB=40"});
    FinishAll(players, 900);
    for (const Player& p : players) {
        EXPECT_EQ(p.exitCode, 0) << p.name << "\n" << p.errors;
        EXPECT_NE(p.errors.find("Multiplayer Error!"), std::string::npos) << p.name << "\n"
                                                                          << p.errors;
        EXPECT_EQ(p.EndFrame("network: out of step with Cy at frame "), "41") << p.name;
        EXPECT_EQ(p.errors.find("out of step with Ann"), std::string::npos) << p.name;
        EXPECT_EQ(p.errors.find("out of step with Bob"), std::string::npos) << p.name;
        // Stopped by the error long before the host's end at frame 400 or the frame limit.
        EXPECT_EQ(p.errors.find("the match ends at frame"), std::string::npos) << p.name;
        EXPECT_NE(p.Summary(), "") << p.name;
        EXPECT_EQ(p.Summary().find("FRAME_LIMIT"), std::string::npos) << p.name;
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(players[std::size_t(i)].EndFrame("network: Cy is out of step at frame "), "40")
            << players[std::size_t(i)].name;
    // Everybody stopped with the same world.
    EXPECT_EQ(players[1].Summary(), players[0].Summary());
    EXPECT_EQ(players[2].Summary(), players[0].Summary());
}

TEST_F(NetworkProgram, APeerThatVanishesIsReportedAndTheOthersPlayOn) {
    std::vector<Player> players =
        StartThree({"VESKER_NET_QUIT_FRAME=250", "VESKER_MAX_FRAMES=3000"});
    // Once the match runs, the last joiner dies without a word.
    ASSERT_TRUE(WaitFor(players[2], "dialog 129: ended with 1", 120)) << ReadText(players[2].err);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    kill(players[2].pid, SIGKILL);
    FinishAll(players, 600);
    for (int i = 0; i < 2; ++i) {
        const Player& p = players[std::size_t(i)];
        EXPECT_EQ(p.exitCode, 0) << p.name << "\n" << p.errors;
        EXPECT_NE(p.errors.find("network: Cy has left the game"), std::string::npos)
            << p.name << "\n"
            << p.errors;
        EXPECT_EQ(p.errors.find("Multiplayer Error!"), std::string::npos) << p.name;
    }
    ASSERT_FALSE(players[0].Summary().empty()) << players[0].output;
    EXPECT_EQ(players[0].Summary(), players[1].Summary());
}

} // namespace
