// The game on a real X desktop, played as a player plays it: real pointer moves, clicks and
// keys sent to the X server (xdotool), at the desktop sizes players have, full screen and in
// a window, with and without a window manager. Each test has an X server of its own and
// skips only when none can start. The game says on stderr which screen takes input
// (VESKER_SCREEN_LOG), so every step waits for what the game shows, never for a fixed time.
#include "support/childProcess.h"
#include "support/golden.h"
#include "support/xServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testsupport::XServer;

// The logo, the movie and the notice under the sanitizers on a busy machine.
constexpr auto kStartUp = 240s;
// One step of the menus: a click, its blink and sound, the next screen.
constexpr auto kStep = 60s;

constexpr const char* kTitle = "screen 2 takes input";
constexpr const char* kLounge = "screen 14 takes input";
constexpr const char* kPits = "screen 7 takes input";
constexpr const char* kNetworkLobby = "dialog 7000: opened";

// Points of the 640 x 480 picture: the middles of buttons.
struct Point {
    int x, y;
};
constexpr Point kOnePlayer{212, 470};
constexpr Point kNetwork{325, 470};
constexpr Point kQuit{439, 470};
constexpr Point kRefund{75, 339}; // the lounge's way back to the title

class Desktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new std::string(testsupport::InstallSampleTree(VESKER_MKDATA_PATH, "vesker-desk"));
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }

    void TearDown() override {
        if (HasFailure() && x) {
            const std::string picture =
                testsupport::MakeTempDir("vesker-desk-fail") + "/screen.png";
            if (x->Screenshot(picture))
                std::printf("the screen at the failure: %s\n", picture.c_str());
            std::printf("the game's errors:\n%s\n", Errors().c_str());
        }
        if (run.pid > 0) {
            testsupport::KillProgram(run);
            testsupport::FinishProgram(&run);
        }
    }

    // Starts a desktop of width x height (with openbox when windowManager is set) and the game
    // on it with the settings, and waits for the title. Skips the test when no X server can
    // start; false when the test is over.
    bool StartGame(int width, int height, bool windowManager,
                   const std::vector<std::string>& settings) {
        if (!Launch(width, height, windowManager, settings)) return false;
        if (!WaitFor(kTitle, 1, kStartUp)) {
            ADD_FAILURE() << "the title never came";
            return false;
        }
        return true;
    }

    // StartGame without the wait for the title.
    bool Launch(int width, int height, bool windowManager,
                const std::vector<std::string>& settings) {
        if (tree->empty()) {
            ADD_FAILURE() << "mkdata --install failed";
            return false;
        }
        x = std::make_unique<XServer>();
        std::string why;
        if (!x->Start(width, height, windowManager, &why)) {
            x.reset();
            [&] { GTEST_SKIP() << why; }();
            return false;
        }
        for (const std::string& s : settings)
            if (s == "VESKER_INTEGER_SCALE=1") integerScale = true;
        std::vector<std::string> env = {"VESKER_SCREEN_LOG=1"};
        env.insert(env.end(), settings.begin(), settings.end());
        const std::string runDir = testsupport::MakeTempDir("vesker-desk-run");
        if (!testsupport::StartGameOnTreeIn(&run, *tree, runDir, x->ProgramEnvironment(env))) {
            ADD_FAILURE() << "the game did not start";
            return false;
        }
        return true;
    }

    std::string Errors() const { return testsupport::ReadTextFile(run.errorsPath); }

    // Waits until the game has written text count times on stderr.
    bool WaitFor(const std::string& text, int count, std::chrono::seconds timeout) const {
        const auto until = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const std::string errors = Errors();
            int seen = 0;
            for (size_t at = errors.find(text); at != std::string::npos;
                 at = errors.find(text, at + 1))
                ++seen;
            if (seen >= count) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(100ms);
        }
    }

    // The game window as it is now (the display may make its window again), with its place
    // and size on the screen.
    bool GameWindow(std::string* window, int* wx, int* wy, int* w, int* h) const {
        *window = x->WaitForWindow("Tarnwick", kStep);
        return !window->empty() && x->WindowGeometry(*window, wx, wy, w, h);
    }

    // Waits until the window with the keyboard focus is named name.
    bool WaitForActiveWindow(const std::string& name) const {
        const auto until = std::chrono::steady_clock::now() + kStep;
        for (;;) {
            std::string active;
            if (x->Tool({"getactivewindow", "getwindowname"}, &active) &&
                active.rfind(name, 0) == 0)
                return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(100ms);
        }
    }

    // Waits until the game window's inside is width x height.
    bool WaitForWindowSize(int width, int height) const {
        const auto until = std::chrono::steady_clock::now() + kStep;
        for (;;) {
            std::string window;
            int wx = 0, wy = 0, w = 0, h = 0;
            if (GameWindow(&window, &wx, &wy, &w, &h) && w == width && h == height) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(100ms);
        }
    }

    // The screen point that shows picture point p, where the window is now: the picture is
    // 4:3 and centred in the window, scaled by whole multiples with integer scaling.
    bool OnScreen(Point p, int* sx, int* sy) const {
        std::string window;
        int wx = 0, wy = 0, w = 0, h = 0;
        if (!GameWindow(&window, &wx, &wy, &w, &h)) return false;
        double scale = std::min(w / 640.0, h / 480.0);
        if (integerScale && scale >= 1) scale = std::floor(scale);
        *sx = wx + static_cast<int>((w - 640 * scale) / 2 + (p.x + 0.5) * scale);
        *sy = wy + static_cast<int>((h - 480 * scale) / 2 + (p.y + 0.5) * scale);
        return true;
    }

    void Click(Point p) const {
        int sx = 0, sy = 0;
        ASSERT_TRUE(OnScreen(p, &sx, &sy));
        ASSERT_TRUE(x->Tool({"mousemove", std::to_string(sx), std::to_string(sy)}));
        ASSERT_TRUE(x->Tool({"click", "1"}));
    }

    void Key(const std::string& name) const { ASSERT_TRUE(x->Tool({"key", name})); }

    // Every title button by the mouse, in turn: NETWORK opens the lobby (Esc closes it),
    // 1 PLAYER the lounge (REFUND leads back), QUIT ends the game. titlesBefore: times the
    // title has been entered so far.
    void ClickEveryTitleButton(int titlesBefore, bool quit) {
        Click(kNetwork);
        ASSERT_TRUE(WaitFor(kNetworkLobby, 1, kStep)) << "NETWORK did not take the click";
        Key("Escape");
        ASSERT_TRUE(WaitFor(kTitle, titlesBefore + 1, kStep)) << "the lobby did not close";
        Click(kOnePlayer);
        ASSERT_TRUE(WaitFor(kLounge, 1, kStep)) << "1 PLAYER did not take the click";
        Click(kRefund);
        ASSERT_TRUE(WaitFor(kTitle, titlesBefore + 2, kStep)) << "REFUND did not take the click";
        if (quit) ExpectQuitEndsTheGame();
    }

    void ExpectQuitEndsTheGame() {
        Click(kQuit);
        testsupport::FinishProgram(&run, std::chrono::steady_clock::now() + kStep);
        EXPECT_TRUE(run.exited && run.exitCode == 0)
            << "QUIT did not end the game (exit " << run.exitCode << ", killed " << run.killed
            << ")";
    }

    static std::string* tree;
    std::unique_ptr<XServer> x;
    testsupport::ProgramRun run;
    bool integerScale = false;
};
std::string* Desktop::tree = nullptr;

struct DesktopCase {
    const char* name;
    int width, height;
    bool windowManager;
    std::vector<std::string> settings;
};

void PrintTo(const DesktopCase& c, std::ostream* out) {
    *out << c.name;
}

class TitleButtons : public Desktop, public ::testing::WithParamInterface<DesktopCase> {};

// Full screen at the desktop sizes of players, with each way of scaling the picture.
TEST_P(TitleButtons, TakeClicksFullScreen) {
    const DesktopCase& c = GetParam();
    if (!StartGame(c.width, c.height, c.windowManager, c.settings)) return;
    ClickEveryTitleButton(1, true);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, TitleButtons,
    ::testing::Values(DesktopCase{"vga", 640, 480, false, {}},
                      DesktopCase{"sxga_integer", 1280, 1024, false, {"VESKER_INTEGER_SCALE=1"}},
                      DesktopCase{
                          "fullhd_linear", 1920, 1080, true, {"VESKER_SCALE_FILTER=linear"}}),
    [](const ::testing::TestParamInfo<DesktopCase>& info) { return info.param.name; });

// F6 to a window, the window made another shape (by the X server itself: the window is of
// one size for a window manager), then F6 back to full screen: the buttons take their clicks
// in each.
TEST_F(Desktop, TitleButtonsTakeClicksInAResizedWindowAndAfterF6) {
    if (!StartGame(1280, 1024, false, {})) return;
    Key("F6");
    ASSERT_TRUE(WaitForWindowSize(640, 480)) << "F6 did not give a window";
    std::string window;
    int wx = 0, wy = 0, w = 0, h = 0;
    ASSERT_TRUE(GameWindow(&window, &wx, &wy, &w, &h));
    ASSERT_TRUE(x->Tool({"windowsize", "--sync", window, "1000", "560"}));
    ASSERT_TRUE(x->Tool({"windowmove", "--sync", window, "100", "50"}));
    ASSERT_TRUE(WaitForWindowSize(1000, 560));
    ClickEveryTitleButton(1, false);
    Key("F6");
    ASSERT_TRUE(WaitForWindowSize(1280, 1024)) << "F6 did not give the full screen back";
    ExpectQuitEndsTheGame();
}

// A keyboard player whose pointer rests in the bottom-right corner of the screen: Enter on
// the title and again in the lounge goes to the pits; the pointer is over no button.
TEST_F(Desktop, EnterInTheLoungeGoesToThePitsWithThePointerParked) {
    if (!StartGame(1280, 1024, false, {})) return;
    ASSERT_TRUE(x->Tool({"mousemove", "1279", "1023"}));
    Key("Return");
    ASSERT_TRUE(WaitFor(kLounge, 1, kStep)) << "Enter on the title did not reach the lounge";
    Key("Return");
    EXPECT_TRUE(WaitFor(kPits, 1, kStep)) << "Enter in the lounge did not press TO THE PITS";
}

// The box a machine without a sound card meets at start-up, under a window manager.
constexpr const char* kSoundBox = "DirectSound error";

// The box has the keyboard as it opens: Return answers it, no click first, and the game
// goes on to its start-up pictures.
TEST_F(Desktop, AMessageBoxTakesTheKeyboardWhenItOpens) {
    if (!Launch(1280, 1024, true, {"VESKER_SOUND=none"})) return;
    ASSERT_TRUE(WaitFor(kSoundBox, 1, kStartUp)) << "no sound-card box";
    ASSERT_TRUE(WaitForActiveWindow(kSoundBox)) << "the box has no focus";
    Key("Return");
    EXPECT_TRUE(WaitFor("screen 0 takes input", 1, kStep)) << "Return did not answer the box";
}

// Asked to end (SIGTERM) while a box waits for its answer, the program ends by itself.
TEST_F(Desktop, AnEndRequestWhileABoxIsUpEndsTheGame) {
    if (!Launch(1280, 1024, true, {"VESKER_SOUND=none"})) return;
    ASSERT_TRUE(WaitFor(kSoundBox, 1, kStartUp)) << "no sound-card box";
    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    testsupport::FinishProgram(&run, std::chrono::steady_clock::now() + kStep);
    EXPECT_FALSE(run.killed) << "still running a minute after SIGTERM";
    EXPECT_TRUE(run.exited) << "ended by a signal, not by itself";
}

} // namespace
