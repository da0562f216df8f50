// The real game through its menus: headless on a generated tree, a stepped clock and a
// script of keys, mouse clicks or joystick buttons.
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Walk {
    int exitCode = -1;
    std::string errors;
    std::string output;
    std::vector<std::string> frames; // the saved frames, in order
};

// One generated, installed data tree for every walk of this program.
const std::string& Installation() {
    static const std::string registry = [] {
        const std::string dir = testsupport::MakeTempDir("front-e2e");
        const std::string reg = dir + "/registry.reg";
        const std::string command = "VESKER_REGISTRY='" + reg + "' '" + VESKER_MKDATA_PATH +
                                    "' --install '" + dir + "/data' > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return reg;
    }();
    return registry;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs vesker with the script for at most maxFrames passes of 16 ms.
Walk RunWalk(const std::string& script, int maxFrames, const std::vector<std::string>& extra = {}) {
    const std::string dir = testsupport::MakeTempDir("front-walk");
    const std::string shots = dir + "/shots";
    std::filesystem::create_directories(shots);
    std::ofstream(dir + "/script.txt") << script;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("VESKER_", 0) == 0 && entry.rfind("VESKER_HEADLESS=", 0) != 0) continue;
        env.push_back(entry);
    }
    env.push_back("VESKER_REGISTRY=" + Installation());
    env.push_back("VESKER_FRAME_MS=16");
    env.push_back("VESKER_MAX_FRAMES=" + std::to_string(maxFrames));
    env.push_back("VESKER_SCREENSHOT_DIR=" + shots);
    env.push_back("VESKER_INPUT_SCRIPT=" + dir + "/script.txt");
    for (const std::string& e : extra) env.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = std::string(VESKER_BINARY_DIR) + "/vesker";
    std::vector<char*> argv = {program.data(), nullptr};
    const std::string errorsPath = dir + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const std::string outputPath = dir + "/stdout.txt";
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    Walk walk;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) walk.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    walk.errors = ReadFile(errorsPath);
    walk.output = ReadFile(outputPath);
    for (const auto& entry : std::filesystem::directory_iterator(shots))
        walk.frames.push_back(entry.path().string());
    std::sort(walk.frames.begin(), walk.frames.end());
    return walk;
}

constexpr int kFirstPress = 17000; // after the start-up pictures and the movie
constexpr int kPressGap = 3000;

// Presses of one key (or clicks, or joystick buttons) kPressGap apart; the mouse waits in a
// corner where no button lies.
std::string Script(const std::vector<std::string>& presses) {
    std::string text = "100 mouse move 1023 0\n";
    int t = kFirstPress;
    for (const std::string& press : presses) {
        if (press.rfind("mouse ", 0) == 0) {
            // Game pixels to the headless window's, which shows the picture at 1024 x 768.
            int x = 0, y = 0;
            std::sscanf(press.c_str() + 6, "%d %d", &x, &y);
            const std::string at = std::to_string(x * 8 / 5) + " " + std::to_string(y * 8 / 5);
            text += std::to_string(t) + " mouse move " + at + "\n";
            text += std::to_string(t + 40) + " mouse down 1 " + at + "\n";
            text += std::to_string(t + 90) + " mouse up 1 " + at + "\n";
        } else if (press.rfind("button ", 0) == 0) {
            text += std::to_string(t) + " joystick button 0 " + press.substr(7) + " down\n";
            text += std::to_string(t + 60) + " joystick button 0 " + press.substr(7) + " up\n";
        } else {
            text += std::to_string(t) + " key down " + press + "\n";
            text += std::to_string(t + 50) + " key up " + press + "\n";
        }
        t += kPressGap;
    }
    return text;
}

// Title, rider, cycle, mode and level selection; back to the mode selection, the pits and
// the lounge, the refund to the title; quit.
const std::vector<std::string> kKeyboardWalk = {
    "Return", "Return", "Return", "Return", // to the level selection
    "Left",   "Return",                     // back: mode selection
    "Left",   "Return",                     // pits: cycle selection
    "Down",   "Return",                     // lounge: rider selection
    "Left",   "Return",                     // refund: the title
    "Right",  "Right",  "Return",           // quit
};

// A key press at a time of the script.
std::string KeyAt(int t, const std::string& key) {
    return std::to_string(t) + " key down " + key + "\n" + std::to_string(t + 50) + " key up " +
           key + "\n";
}

// Ends a match that the press at goTime starts, soon after it began: Esc, the pause menu's
// quit (second row), Return, back on the level selection; there the same three keys quit
// the game, so that everything is shut down in order. A match costs far more per frame than
// a menu, so the walks leave it early.
std::string LeaveMatchAfter(int goTime) {
    const int t = goTime + 4000;
    return KeyAt(t, "Escape") + KeyAt(t + 500, "Down") + KeyAt(t + 1000, "Return") +
           KeyAt(t + 4000, "Escape") + KeyAt(t + 4500, "Down") + KeyAt(t + 5000, "Return");
}
constexpr int kSafetyFrames = 5000; // a walk that goes astray still ends

// The headless match prints its summary line when it ends; the pause menu's quit ends it.
bool MatchStarted(const Walk& walk) {
    return walk.output.find("match mode=ball result=ENDED") != std::string::npos;
}

TEST(FrontEndWalk, KeyboardWalkGoesRoundTheMenusAndQuitsCleanly) {
    const Walk walk = RunWalk(Script(kKeyboardWalk), 6000);
    EXPECT_EQ(walk.exitCode, 0) << walk.errors;
    EXPECT_EQ(walk.errors.find("Internal error"), std::string::npos) << walk.errors;
    EXPECT_EQ(walk.errors.find("frame limit reached"), std::string::npos)
        << "the walk ends by the title's quit button";
    EXPECT_FALSE(MatchStarted(walk));
    EXPECT_GT(walk.frames.size(), 100u);
}

constexpr int kGoTime = kFirstPress + 4 * kPressGap; // the fifth press

TEST(FrontEndWalk, GoOnTheLevelSelectionStartsTheMatch) {
    const Walk walk = RunWalk(Script({"Return", "Return", "Return", "Return", "Return"}) +
                                  LeaveMatchAfter(kGoTime),
                              kSafetyFrames);
    EXPECT_EQ(walk.exitCode, 0) << walk.errors;
    EXPECT_TRUE(MatchStarted(walk)) << walk.output << walk.errors;
    // Every object gave its models back: the model manager ends without an assertion.
    EXPECT_EQ(walk.errors.find("Internal error"), std::string::npos) << walk.errors;
    EXPECT_EQ(walk.errors.find("frame limit reached"), std::string::npos) << walk.errors;
}

TEST(FrontEndWalk, StillScreensMatchTheirPictures) {
    struct Stop {
        const char* golden;
        std::vector<std::string> presses;
        const char* depth;
    };
    const Stop stops[] = {
        {"frontend_rider.png", {"Return"}, "16"},
        {"frontend_level.png", {"Return", "Return", "Return", "Return"}, "16"},
        {"frontend_level8.png", {"Return", "Return", "Return", "Return"}, "8"},
    };
    for (const Stop& stop : stops) {
        // The walk stops 2.5 s after its last press, on a screen with nothing moving.
        const int frames =
            (kFirstPress + kPressGap * static_cast<int>(stop.presses.size()) - 500) / 16;
        const Walk walk = RunWalk(Script(stop.presses), frames,
                                  {std::string("VESKER_DESKTOP_DEPTH=") + stop.depth});
        ASSERT_FALSE(walk.frames.empty()) << stop.golden;
        port::image::RgbImage image;
        std::string error;
        ASSERT_TRUE(port::image::ReadPng(walk.frames.back(), &image, &error)) << error;
        EXPECT_TRUE(testsupport::MatchesGolden(image, stop.golden)) << stop.golden;
    }
}

// The menus by one device alone; the keys only leave the match again.
TEST(FrontEndWalk, MouseAndJoystickAloneReachTheMatch) {
    // Single player, pits, arena, start, go: each clicked at its button.
    const Walk mouse = RunWalk(Script({"mouse 213 464", "mouse 464 369", "mouse 583 140",
                                       "mouse 592 371", "mouse 603 429"}) +
                                   LeaveMatchAfter(kGoTime),
                               kSafetyFrames);
    EXPECT_TRUE(MatchStarted(mouse)) << mouse.errors;
    const Walk joystick =
        RunWalk("0 joystick attach 2 12\n" +
                    Script({"button 0", "button 0", "button 0", "button 0", "button 0"}) +
                    LeaveMatchAfter(kGoTime),
                kSafetyFrames);
    EXPECT_TRUE(MatchStarted(joystick)) << joystick.errors;
}

} // namespace
