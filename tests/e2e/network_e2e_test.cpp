// Three real game programs on loopback play one network war match: a host and two joiners
// go through the lobby by its scripted answers and play in lockstep (on the real clock: the
// lockstep paces itself) with the level's computer rider until the match time is up; all
// three print the same final positions and scores. Lost plain messages are asked for again; a
// peer that reports itself out of step is caught by everybody at one frame; a peer that
// vanishes is reported as gone.
#include "support/childProcess.h"
#include "support/golden.h"
#include "support/portBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Player {
    std::string name;
    testsupport::ProgramRun run;
    // The one summary line ("match mode=..."), empty when there is not exactly one. Its home
    // and away points are the local player's side, so they are left out.
    std::string Summary() const {
        std::string found = testsupport::OnlyLineStartingWith(run.output, "match mode=");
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
        const std::size_t at = run.errors.find(text);
        if (at == std::string::npos) return std::string();
        const std::size_t from = at + std::strlen(text);
        return run.errors.substr(from, run.errors.find('\n', from) - from);
    }
};

class NetworkProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new std::string(testsupport::InstallSampleTree(VESKER_MKDATA_PATH, "vesker-net"));
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(tree->empty()) << "mkdata --install failed";
        port = testsupport::ReservePortBlock();
        ASSERT_NE(port, 0) << "no free block of test ports";
    }

    // Starts one program; settings are added to the common ones or replace them.
    Player Start(const std::string& role, const std::string& name,
                 const std::vector<std::string>& settings) {
        Player p;
        p.name = name;
        std::vector<std::string> env = {
            "VESKER_MATCH=war 1 1", "VESKER_NET=" + role, "VESKER_NET_NAME=" + name,
            "VESKER_NET_PLAYERS=3",
            // "Bomb Bay": its heavy computer rider joins every network war there.
            "VESKER_NET_LEVEL=2", "VESKER_DPLAY_PORT=" + std::to_string(port),
            "VESKER_DPLAY_ENUM_MS=400", "VESKER_DIALOG_TIMEOUT_MS=90000"};
        for (const std::string& setting : settings) {
            const std::string name = setting.substr(0, setting.find('=') + 1);
            auto same = std::find_if(env.begin(), env.end(),
                                     [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            if (same != env.end())
                *same = setting;
            else
                env.push_back(setting);
        }
        testsupport::StartGameOnTree(&p.run, *tree, testsupport::MakeTempDir("vesker-net-run"),
                                     env);
        return p;
    }

    // Waits until the program's standard error holds the text (or the time is up).
    static bool WaitFor(const Player& p, const std::string& text, int seconds) {
        return testsupport::WaitForErrorText(p.run, text, std::chrono::seconds(seconds));
    }
    static std::string ErrorsSoFar(const Player& p) {
        return testsupport::ReadTextFile(p.run.errorsPath);
    }

    // Host first, then the two joiners once the host's session is open.
    std::vector<Player> StartThree(const std::vector<std::string>& all,
                                   const std::vector<std::string>& lastOnly = {}) {
        std::vector<Player> players;
        players.push_back(Start("host", "Ann", all));
        EXPECT_TRUE(WaitFor(players[0], "network: hosting", 60)) << ErrorsSoFar(players[0]);
        players.push_back(Start("join", "Bob", all));
        std::vector<std::string> last = all;
        last.insert(last.end(), lastOnly.begin(), lastOnly.end());
        players.push_back(Start("join", "Cy", last));
        return players;
    }

    // Waits (at most seconds in all) for every program to end, killing what still runs then.
    // Below ctest's 300 s limit, so that a hung match ends here with every machine's log
    // in the failure instead of as a bare time-out.
    static constexpr int kBackstopSeconds = 240;

    static void FinishAll(std::vector<Player>& players, int seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (Player& p : players) testsupport::FinishProgram(&p.run, until);
    }

    static inline std::string* tree = nullptr;
    int port = 0;
};

// No run sets VESKER_MAX_FRAMES: it counts passes of the match loop, and how many of those a
// lockstep frame takes depends on the machine's speed. Each match ends at a lockstep frame
// (its time-up, the host's End Game at VESKER_NET_QUIT_FRAME, or an error); the test's own
// time limit is the backstop against a hang.
TEST_F(NetworkProgram, ThreePlayersAndAComputerRiderPlayAWarToItsTimeUp) {
    // A one-minute war: 3600 ticks once the start countdown is over.
    std::vector<Player> players = StartThree({"VESKER_NET_VALUE=1"});
    FinishAll(players, kBackstopSeconds);
    for (const Player& p : players) {
        EXPECT_EQ(p.run.exitCode, 0) << p.name << "\n" << p.run.errors;
        EXPECT_NE(p.run.errors.find("dialog 129: ended with 1"), std::string::npos) << p.name;
        EXPECT_EQ(p.run.errors.find("Multiplayer Error!"), std::string::npos) << p.name << "\n"
                                                                              << p.run.errors;
        EXPECT_EQ(p.run.errors.find("out of step"), std::string::npos) << p.name;
    }
    const std::string line = players[0].Summary();
    ASSERT_FALSE(line.empty()) << players[0].run.output << players[0].run.errors;
    // The time-up, not the frame limit, decided on every machine at the same frame.
    EXPECT_NE(line.find("result=OVER"), std::string::npos) << line;
    const std::string frame = players[0].EndFrame("network: the match ends at frame ");
    ASSERT_FALSE(frame.empty()) << players[0].run.errors;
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
    // A fifth of the datagrams are lost on the way; the host ends the match at frame 80 as its
    // End Game command does.
    std::vector<Player> players = StartThree({"VESKER_DPLAY_DROP=0.2", "VESKER_NET_QUIT_FRAME=80"});
    FinishAll(players, kBackstopSeconds);
    for (const Player& p : players) {
        EXPECT_EQ(p.run.exitCode, 0) << p.name << "\n" << p.run.errors;
        EXPECT_EQ(p.run.errors.find("Multiplayer Error!"), std::string::npos) << p.name << "\n"
                                                                              << p.run.errors;
        EXPECT_EQ(p.run.errors.find("out of step"), std::string::npos) << p.name;
        EXPECT_EQ(p.EndFrame("network: the match ends at frame "), "80") << p.name;
    }
    const std::string line = players[0].Summary();
    ASSERT_FALSE(line.empty()) << players[0].run.output << players[0].run.errors;
    EXPECT_NE(line.find("result=OVER"), std::string::npos) << line;
    EXPECT_EQ(players[1].Summary(), line);
    EXPECT_EQ(players[2].Summary(), line);
}

TEST_F(NetworkProgram, APeerOutOfStepIsCaughtAndEveryPeerStopsAtOneFrame) {
    // The last joiner reports its rider one bit off from frame 40 on. The others find it at
    // frame 40 and name it in their frame 41, which stops every machine, the last joiner too.
    std::vector<Player> players =
        StartThree({"VESKER_NET_QUIT_FRAME=400"}, {"VESKER_NET_PERTURB=40"});
    FinishAll(players, kBackstopSeconds);
    for (const Player& p : players) {
        EXPECT_EQ(p.run.exitCode, 0) << p.name << "\n" << p.run.errors;
        EXPECT_NE(p.run.errors.find("Multiplayer Error!"), std::string::npos) << p.name << "\n"
                                                                              << p.run.errors;
        EXPECT_EQ(p.EndFrame("network: out of step with Cy at frame "), "41") << p.name;
        EXPECT_EQ(p.run.errors.find("out of step with Ann"), std::string::npos) << p.name;
        EXPECT_EQ(p.run.errors.find("out of step with Bob"), std::string::npos) << p.name;
        // Stopped by the error long before the host's end at frame 400.
        EXPECT_EQ(p.run.errors.find("the match ends at frame"), std::string::npos) << p.name;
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

TEST_F(NetworkProgram, AJoinerWhoseHostLeavesTheLobbyIsToldAndDoesNotPlayAlone) {
    // The host waits for a third player that never comes; the one joiner says it is ready,
    // then the host's program ends. The joiner must not start a match nobody else is in.
    Player host = Start("host", "Ann", {});
    ASSERT_TRUE(WaitFor(host, "network: hosting", 60)) << ErrorsSoFar(host);
    std::vector<Player> players;
    players.push_back(
        Start("join", "Bob",
              {"VESKER_DIALOGS=7000:edit 7001=Bob;select 7002=0;wait 7003=1,7006;select 7003=0;"
               "click 7005/7100:wait 7109=2;click 7108/7000:click 2",
               "VESKER_MAX_FRAMES=20"}));
    ASSERT_TRUE(WaitFor(players[0], "dialog 7100: step click 7108", 60)) << ErrorsSoFar(players[0]);
    testsupport::KillProgram(host.run);
    FinishAll(players, kBackstopSeconds);
    const Player& bob = players[0];
    EXPECT_EQ(bob.run.exitCode, 0) << bob.run.errors;
    EXPECT_NE(bob.run.errors.find("The Host has left...the game cannot be played."),
              std::string::npos)
        << bob.run.errors;
    EXPECT_NE(bob.run.errors.find("network: no network game"), std::string::npos) << bob.run.errors;
    EXPECT_EQ(bob.run.errors.find("dialog 7100: ended with 1"), std::string::npos)
        << bob.run.errors;
    EXPECT_EQ(bob.run.errors.find("DirectPlay Send error"), std::string::npos) << bob.run.errors;
}

TEST_F(NetworkProgram, APeerThatVanishesIsReportedAndTheOthersPlayOn) {
    std::vector<Player> players = StartThree({"VESKER_NET_QUIT_FRAME=250"});
    // Once the match runs, the last joiner dies without a word.
    ASSERT_TRUE(WaitFor(players[2], "dialog 129: ended with 1", 120)) << ErrorsSoFar(players[2]);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    testsupport::KillProgram(players[2].run);
    FinishAll(players, kBackstopSeconds);
    for (int i = 0; i < 2; ++i) {
        const Player& p = players[std::size_t(i)];
        EXPECT_EQ(p.run.exitCode, 0) << p.name << "\n" << p.run.errors;
        EXPECT_NE(p.run.errors.find("network: Cy has left the game"), std::string::npos)
            << p.name << "\n"
            << p.run.errors;
        EXPECT_EQ(p.run.errors.find("Multiplayer Error!"), std::string::npos) << p.name;
    }
    ASSERT_FALSE(players[0].Summary().empty()) << players[0].run.output;
    EXPECT_EQ(players[0].Summary(), players[1].Summary());
}

// A ball match, tied when the host's End Game comes at frame 150, ends there on both machines
// with the result of an ended match; the joiner's name, given with a terminal escape and a
// bell, shows as printable characters everywhere.
TEST_F(NetworkProgram, EndGameEndsATiedBallMatchAndNamesCarryNoControlCharacters) {
    std::vector<Player> players;
    const std::vector<std::string> ball = {"VESKER_MATCH=ball 1 1", "VESKER_NET_MODE=1",
                                           "VESKER_NET_LEVEL=1", "VESKER_NET_PLAYERS=2",
                                           "VESKER_NET_QUIT_FRAME=150"};
    players.push_back(Start("host", "Ann", ball));
    ASSERT_TRUE(WaitFor(players[0], "network: hosting", 60)) << ErrorsSoFar(players[0]);
    players.push_back(Start("join", "\x1b[31mBo\x07", ball));
    FinishAll(players, kBackstopSeconds);
    for (const Player& p : players) {
        EXPECT_EQ(p.run.exitCode, 0) << p.run.errors;
        EXPECT_EQ(p.EndFrame("network: the match ends at frame "), "150") << p.run.errors;
        const std::string line = p.Summary();
        ASSERT_FALSE(line.empty()) << p.run.output << p.run.errors;
        EXPECT_NE(line.find("mode=ball"), std::string::npos) << line;
        EXPECT_NE(line.find("result=OVER"), std::string::npos) << line;
        EXPECT_NE(line.find("?[31mBo?:"), std::string::npos) << line;
        // The standard output of both; the host's log too (the joiner's own log repeats the
        // settings it was given).
        for (const std::string* text :
             std::vector<const std::string*>{&p.run.output, &players[0].run.errors})
            for (std::size_t i = 0; i < text->size(); ++i) {
                const auto c = static_cast<unsigned char>((*text)[i]);
                EXPECT_FALSE((c < 0x20 && c != '\n') || c == 0x7F)
                    << "control character " << int(c)
                    << " in: " << text->substr(text->rfind('\n', i) + 1, 120);
            }
    }
    EXPECT_EQ(players[0].Summary(), players[1].Summary());
}

// The host goes without a word in the middle of a war: both joiners end the match cleanly,
// each saying what happened. (Their frames to each other went through the host, so each ends
// at the frame it waited for then.)
TEST_F(NetworkProgram, WhenTheHostVanishesTheJoinersEndTheMatchSayingSo) {
    std::vector<Player> players = StartThree({"VESKER_NET_QUIT_FRAME=100000"});
    ASSERT_TRUE(WaitFor(players[0], "dialog 129: ended with 1", 120)) << ErrorsSoFar(players[0]);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    testsupport::KillProgram(players[0].run);
    FinishAll(players, kBackstopSeconds);
    for (int i = 1; i < 3; ++i) {
        const Player& p = players[std::size_t(i)];
        EXPECT_EQ(p.run.exitCode, 0) << p.name << "\n" << p.run.errors;
        EXPECT_NE(p.run.errors.find("network: the host Ann has left; the match ends at frame "),
                  std::string::npos)
            << p.name << "\n"
            << p.run.errors;
        EXPECT_EQ(p.run.errors.find("Multiplayer Error!"), std::string::npos) << p.name;
        EXPECT_NE(p.Summary().find("result=OVER"), std::string::npos) << p.Summary();
        // Told at once, in the match, and only once; no wait for the others opens after it.
        const std::size_t left = p.run.errors.find("network: the host Ann has left");
        const std::size_t box = p.run.errors.find(
            "message box [Network] The Host has left...the game cannot be played.");
        ASSERT_NE(box, std::string::npos) << p.name << "\n" << p.run.errors;
        EXPECT_GT(box, left) << p.name;
        EXPECT_EQ(p.run.errors.find("The Host has left", p.run.errors.find('\n', box)),
                  std::string::npos)
            << p.name << "\n"
            << p.run.errors;
        for (const char* wait : {"dialog 129", "dialog 130"})
            EXPECT_EQ(p.run.errors.find(wait, left), std::string::npos) << p.name << "\n"
                                                                        << p.run.errors;
    }
}

// The host goes while everybody waits for the others before the match: each joiner's wait
// ends by itself with the box a host leaving in the match gives, long before the dialog's
// time-out, and nobody plays.
TEST_F(NetworkProgram, WhenTheHostGoesDuringTheWaitBeforeTheMatchTheJoinersAreToldAtOnce) {
    std::vector<Player> players;
    players.push_back(Start("host", "Ann",
                            {"VESKER_DIALOGS=7000:edit 7001=Ann;select 7002=0;click 7004/"
                             "7100:select 7101=0;select 7102=1;wait 7109=3;click 7108/"
                             "129:click 2/7000:click 2"}));
    ASSERT_TRUE(WaitFor(players[0], "network: hosting", 60)) << ErrorsSoFar(players[0]);
    // After the wait the joiners give up the connection dialog that opens again.
    for (const char* name : {"Bob", "Cy"})
        players.push_back(Start(
            "join", name,
            {std::string("VESKER_DIALOGS=7000:edit 7001=") + name +
             ";select 7002=0;wait 7003=1,7006;select 7003=0;click 7005/7100:wait 7109=2;click "
             "7108/129:/7000:click 2"}));
    FinishAll(players, kBackstopSeconds);
    EXPECT_NE(players[0].run.errors.find("dialog 129: ended with 0"), std::string::npos)
        << players[0].run.errors;
    for (int i = 1; i < 3; ++i) {
        const Player& p = players[std::size_t(i)];
        EXPECT_EQ(p.run.exitCode, 0) << p.name << "\n" << p.run.errors;
        EXPECT_NE(p.run.errors.find(
                      "message box [Network] The Host has left...the game cannot be played."),
                  std::string::npos)
            << p.name << "\n"
            << p.run.errors;
        EXPECT_NE(p.run.errors.find("dialog 129: ended with 0"), std::string::npos)
            << p.name << "\n"
            << p.run.errors;
        EXPECT_EQ(p.run.errors.find("dialog 129: timed out"), std::string::npos) << p.name << "\n"
                                                                                 << p.run.errors;
        EXPECT_EQ(p.run.errors.find("dialog 129: ended with 1"), std::string::npos) << p.name;
    }
}

} // namespace
