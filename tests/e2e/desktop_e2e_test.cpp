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
#include <functional>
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
// The title's own time-out (its intro played, some 16 s on the sample tree) leads to the high
// scores, whose time-out leads to the title's variant that leads on to the attract demo.
constexpr const char* kHighScores = "screen 3 takes input";
constexpr const char* kTitleAgain = "screen 22 takes input";
// The start-up's plain screens, the logo and then the notice, run before the screen machine
// numbers its screens: both say they are screen 0.
constexpr const char* kStartUpScreen = "screen 0 takes input";
constexpr const char* kStartUpScreenTimedOut = "screen 0 ends on its time-out";
constexpr const char* kLounge = "screen 14 takes input";
constexpr const char* kPits = "screen 7 takes input";
constexpr const char* kPauseMenu = "screen 18 takes input";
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

    // Times the game has written text on stderr so far.
    int Count(const std::string& text) const {
        const std::string errors = Errors();
        int seen = 0;
        for (size_t at = errors.find(text); at != std::string::npos; at = errors.find(text, at + 1))
            ++seen;
        return seen;
    }

    // Waits until the game has written text count times on stderr.
    bool WaitFor(const std::string& text, int count, std::chrono::seconds timeout) const {
        return WaitUntil([&] { return Count(text) >= count; }, timeout);
    }

    static bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(100ms);
        }
    }

    // Does a step on a title (once one is up) and waits until done() says its outcome came.
    // The title times out to the high scores once its intro has played (some 16 s on the
    // sample tree), and they to the title's variant after 20 s: should a slow machine get there
    // before the step's input, the step is done again on the next title, so that no step
    // depends on the machine's speed.
    bool OnTitle(const std::function<void()>& step, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The high scores last 20 s.
            if (!WaitUntil([&] { return OnATitle(); }, kStep + 20s)) return false;
            const int scores = Count(kHighScores);
            step();
            if (HasFatalFailure()) return false;
            WaitUntil([&] { return done() || Count(kHighScores) > scores; }, kStep);
            if (done()) return true;
            if (Count(kHighScores) <= scores) return false;
        }
        return false;
    }

    // Whether the screen that took input last is the title or its variant.
    bool OnATitle() const {
        const std::string errors = Errors();
        const std::string said = " takes input";
        const size_t end = errors.rfind(said);
        if (end == std::string::npos) return false;
        const size_t newline = errors.rfind('\n', end);
        const size_t start = newline == std::string::npos ? 0 : newline + 1;
        const std::string last = errors.substr(start, end + said.size() - start);
        return last == kTitle || last == kTitleAgain;
    }

    // OnTitle with the outcome the game writes on stderr.
    bool OnTitle(const std::function<void()>& step, const std::string& outcome) {
        const int before = Count(outcome);
        return OnTitle(step, [&] { return Count(outcome) > before; });
    }

    // Waits until the title (either of its screens) has been entered once more than titles.
    bool WaitForTitleAfter(int titles) const {
        return WaitUntil([&] { return Count(kTitle) + Count(kTitleAgain) > titles; }, kStep);
    }
    int Titles() const { return Count(kTitle) + Count(kTitleAgain); }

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

    // Waits until no window named name is on the screen.
    bool WaitForNoWindow(const std::string& name) const {
        return WaitUntil(
            [&] {
                return !x->Tool({"search", "--onlyvisible", "--name", "^" + name + "$"});
            },
            kStep);
    }

    // Ends this run of the game and its desktop, for a test that starts again.
    void StopGame() {
        if (run.pid > 0) {
            testsupport::KillProgram(run);
            testsupport::FinishProgram(&run);
        }
        run = testsupport::ProgramRun{};
        x.reset();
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
    // 1 PLAYER the lounge (REFUND leads back), QUIT ends the game.
    void ClickEveryTitleButton(bool quit) {
        ASSERT_TRUE(OnTitle([&] { Click(kNetwork); }, kNetworkLobby))
            << "NETWORK did not take the click";
        int titles = Titles();
        Key("Escape");
        ASSERT_TRUE(WaitForTitleAfter(titles)) << "the lobby did not close";
        ASSERT_TRUE(OnTitle([&] { Click(kOnePlayer); }, kLounge))
            << "1 PLAYER did not take the click";
        titles = Titles();
        Click(kRefund);
        ASSERT_TRUE(WaitForTitleAfter(titles)) << "REFUND did not take the click";
        if (quit) ExpectQuitEndsTheGame();
    }

    void ExpectQuitEndsTheGame() {
        const bool ended =
            OnTitle([&] { Click(kQuit); }, [&] { return testsupport::ProgramEnded(&run); });
        ASSERT_TRUE(ended) << "QUIT did not end the game";
        EXPECT_TRUE(run.exited && run.exitCode == 0) << "exit " << run.exitCode;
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
    ClickEveryTitleButton(true);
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
    ClickEveryTitleButton(false);
    Key("F6");
    ASSERT_TRUE(WaitForWindowSize(1280, 1024)) << "F6 did not give the full screen back";
    ExpectQuitEndsTheGame();
}

class NoticeKeys : public Desktop, public ::testing::WithParamInterface<const char*> {};

// The key that ends the start-up notice is the notice's alone. The title highlights 1 PLAYER
// as it opens, so a Space or Enter it took from the notice would open the lounge: QUIT ends
// the game with no lounge on the way.
TEST_P(NoticeKeys, TheKeyThatEndsTheNoticeDoesNotReachTheTitle) {
    // The notice ends by itself after 5 s: should a slow machine send the key later, it went
    // to the title, and the game starts again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!Launch(640, 480, false, {})) return;
        ASSERT_TRUE(WaitFor(kStartUpScreen, 2, kStartUp)) << "the notice never came";
        Key(GetParam());
        ASSERT_TRUE(WaitUntil([&] { return Count("screen 0 ends on") >= 2; }, kStep))
            << "the notice did not end";
        if (Count(kStartUpScreenTimedOut) >= 2) {
            StopGame();
            continue;
        }
        ASSERT_TRUE(WaitFor(kTitle, 1, kStep)) << "the title never came";
        ExpectQuitEndsTheGame();
        EXPECT_EQ(Count(kLounge), 0) << "the notice's key reached the title";
        return;
    }
    FAIL() << "each time the notice ended by itself before the key came";
}

INSTANTIATE_TEST_SUITE_P(Desktops, NoticeKeys, ::testing::Values("space", "Return"));

// A keyboard player whose pointer rests in the bottom-right corner of the screen: Enter on
// the title and again in the lounge goes to the pits; the pointer is over no button.
TEST_F(Desktop, EnterInTheLoungeGoesToThePitsWithThePointerParked) {
    if (!StartGame(1280, 1024, false, {})) return;
    ASSERT_TRUE(x->Tool({"mousemove", "1279", "1023"}));
    ASSERT_TRUE(OnTitle([&] { Key("Return"); }, kLounge))
        << "Enter on the title did not reach the lounge";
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

// A box that opens while the game window has the keyboard under a window manager takes it:
// F6 on a 640x480 desktop warns before it gives a window, and Return alone (no click, going
// to whichever window has the focus) answers the warning; the game window has the keys again.
// The box runs in a process of its own, forked while the game's other threads run: it must
// neither hang as it opens nor at its first key.
TEST_F(Desktop, ABoxOverTheActiveGameWindowTakesTheKeyboard) {
    if (!StartGame(640, 480, true, {})) return;
    ASSERT_TRUE(WaitForActiveWindow("Tarnwick")) << "the game window has no focus";
    Key("F6");
    ASSERT_TRUE(
        WaitFor("message box [Message] WARNING: We do not recommend using Windowed-mode", 1, kStep))
        << "F6 showed no warning";
    ASSERT_TRUE(WaitForActiveWindow("Message")) << "the box has no focus";
    Key("Return");
    ASSERT_TRUE(WaitForNoWindow("Message")) << "Return did not answer the box";
    // The keyboard is the game window's again: Esc on the title opens the pause menu.
    // (The window does not fit on this desktop: the title's buttons lie below its edge.)
    EXPECT_TRUE(OnTitle([&] { Key("Escape"); }, kPauseMenu))
        << "the keys did not reach the game after the box";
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
