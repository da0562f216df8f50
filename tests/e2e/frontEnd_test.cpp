// The real game through its menus: headless on a generated tree, a stepped clock and a
// script of keys, mouse clicks or joystick buttons.
#include "sampleLevels.h"
#include "support/childProcess.h"
#include "support/golden.h"
#include "world/levelFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Walk {
    int exitCode = -1;
    std::string errors;
    std::string output;
    std::vector<std::string> frames; // the saved frames, in order
};

// Training level 1 of the ball game, rewritten to last 10 s with no computer riders: nobody
// scores, so its time runs out undecided and the play-again question follows.
bool WriteShortTrainingLevel(const std::string& levels) {
    for (const mkdata::SampleLevel& level : mkdata::SampleLevels()) {
        if (level.fileName != "rb0001.dat") continue;
        LevelFile file = level.file;
        file.header.timeLimit = 10 * 60;
        std::erase_if(file.records, [](const LevelRecord& record) {
            const auto* marker = std::get_if<MarkerRecord>(&record);
            return marker && marker->kind == 0 && marker->startSlot > 2 && marker->riderType >= 0;
        });
        std::vector<uint8_t> bytes;
        std::string error;
        if (!file.Encode(&bytes, &error)) return false;
        std::ofstream out(levels + "/rb0001.dat", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bool(out);
    }
    return false;
}

// One generated, installed data tree for every walk of the suite, with the short level.
std::string& Installation() {
    static std::string tree;
    return tree;
}

class FrontEndWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string& tree = Installation();
        tree = testsupport::InstallSampleTree(VESKER_MKDATA_PATH, "front-e2e");
        if (!tree.empty() && !WriteShortTrainingLevel(tree + "/levels")) tree.clear();
    }
    static void TearDownTestSuite() { Installation().clear(); }
    void SetUp() override {
        ASSERT_FALSE(Installation().empty()) << "mkdata --install or the short level failed";
    }
};

struct WalkSetting {
    std::string script;
    int maxFrames = 0;
    std::vector<std::string> extra; // further environment entries
};

// A started walk: its process and directory.
struct RunningWalk {
    testsupport::ProgramRun run;
    std::string dir;
};

// Starts vesker with the script for at most maxFrames passes of 16 ms. Each walk has its own
// copy of the registry: OK on the options screen saves it.
RunningWalk StartWalk(const WalkSetting& setting) {
    RunningWalk running;
    running.dir = testsupport::MakeTempDir("front-walk");
    const std::string& dir = running.dir;
    std::filesystem::create_directories(dir + "/shots");
    std::ofstream(dir + "/script.txt") << setting.script;
    std::vector<std::string> env = {
        "VESKER_FRAME_MS=16", "VESKER_MAX_FRAMES=" + std::to_string(setting.maxFrames),
        "VESKER_SCREENSHOT_DIR=" + dir + "/shots", "VESKER_INPUT_SCRIPT=" + dir + "/script.txt"};
    env.insert(env.end(), setting.extra.begin(), setting.extra.end());
    testsupport::StartGameOnTree(&running.run, Installation(), dir, env);
    return running;
}

Walk FinishWalk(RunningWalk& running) {
    testsupport::FinishProgram(&running.run);
    Walk walk;
    walk.exitCode = running.run.exitCode;
    walk.errors = running.run.errors;
    walk.output = running.run.output;
    for (const auto& entry : std::filesystem::directory_iterator(running.dir + "/shots"))
        walk.frames.push_back(entry.path().string());
    std::sort(walk.frames.begin(), walk.frames.end());
    return walk;
}

// Runs the walks side by side (each is a process of its own) and waits for all of them.
std::vector<Walk> RunWalks(const std::vector<WalkSetting>& settings) {
    std::vector<RunningWalk> running;
    for (const WalkSetting& setting : settings) running.push_back(StartWalk(setting));
    std::vector<Walk> walks;
    for (RunningWalk& r : running) walks.push_back(FinishWalk(r));
    return walks;
}

Walk RunWalk(const std::string& script, int maxFrames, const std::vector<std::string>& extra = {}) {
    return RunWalks({{script, maxFrames, extra}}).front();
}

// The number of frames that differ between two walks; the frame counts must agree.
int DifferingFrames(const Walk& a, const Walk& b) {
    EXPECT_EQ(a.frames.size(), b.frames.size());
    int differing = 0;
    for (size_t i = 0; i < std::min(a.frames.size(), b.frames.size()); ++i)
        differing +=
            testsupport::ReadTextFile(a.frames[i]) != testsupport::ReadTextFile(b.frames[i]);
    return differing;
}

constexpr int kFirstPress = 17000; // after the start-up pictures and the movie
constexpr int kPressGap = 3000;

// Presses of one key (or clicks, or joystick buttons) kPressGap apart; the mouse waits in a
// corner where no button lies.
std::string Script(const std::vector<std::string>& presses) {
    std::string text = "100 mouse move 639 0\n";
    int t = kFirstPress;
    for (const std::string& press : presses) {
        if (press.rfind("mouse ", 0) == 0) {
            // Scripted positions are the picture's pixels, as the window hands them over.
            const std::string at = press.substr(6);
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

// Each golden in order is the first frame of the walk (after the frame found for the golden
// before it) that equals it. A golden that no frame equals is compared with the nearest frame
// of the rest of the walk, so that the mismatch is written out for a look (or, with
// VESKER_UPDATE_GOLDEN=1, that frame becomes the golden).
void ExpectGoldensInOrder(const Walk& walk, const std::vector<std::string>& goldens) {
    size_t from = 0;
    for (const std::string& name : goldens) {
        port::image::RgbImage golden;
        const bool haveGolden = port::image::ReadPng(testsupport::FixturePath(name), &golden);
        size_t found = walk.frames.size();
        size_t nearest = walk.frames.size(), nearestDiffering = SIZE_MAX;
        port::image::RgbImage frame;
        for (size_t i = from; haveGolden && i < walk.frames.size(); ++i) {
            if (!port::image::ReadPng(walk.frames[i], &frame) || frame.width != golden.width ||
                frame.height != golden.height)
                continue;
            if (frame.rgb == golden.rgb) {
                found = i;
                break;
            }
            size_t differing = 0;
            for (size_t k = 0; k < frame.rgb.size(); k += 3)
                differing += frame.rgb[k] != golden.rgb[k] ||
                             frame.rgb[k + 1] != golden.rgb[k + 1] ||
                             frame.rgb[k + 2] != golden.rgb[k + 2];
            if (differing < nearestDiffering) {
                nearestDiffering = differing;
                nearest = i;
            }
        }
        if (found < walk.frames.size()) {
            from = found + 1;
            continue;
        }
        ASSERT_LT(nearest, walk.frames.size()) << "no frame to compare with " << name;
        ASSERT_TRUE(port::image::ReadPng(walk.frames[nearest], &frame));
        EXPECT_TRUE(testsupport::MatchesGolden(frame, name)) << "nearest: " << walk.frames[nearest];
        from = nearest + 1;
    }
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

// The walk ended by the title's quit button: exit code 0, no assertion box, not cut off by
// the frame limit.
void ExpectQuitByTheTitle(const Walk& walk) {
    EXPECT_EQ(walk.exitCode, 0) << walk.errors;
    EXPECT_EQ(walk.errors.find("Internal error"), std::string::npos) << walk.errors;
    EXPECT_EQ(walk.errors.find("frame limit reached"), std::string::npos)
        << "the walk ends by the title's quit button";
}

TEST_F(FrontEndWalk, KeyboardWalkGoesRoundTheMenusAndQuitsCleanly) {
    const std::vector<Walk> walks =
        RunWalks({{Script(kKeyboardWalk), 6000, {}}, {Script(kKeyboardWalk), 6000, {}}});
    const Walk& walk = walks[0];
    ExpectQuitByTheTitle(walk);
    EXPECT_FALSE(MatchStarted(walk));
    EXPECT_GT(walk.frames.size(), 100u);
    // The same input on the stepped clock gives the same frames.
    EXPECT_EQ(DifferingFrames(walk, walks[1]), 0) << "of " << walk.frames.size() << " frames";
}

// The screens with palettes of their own, and the start-up pictures, on an 8-bit display:
// each first full repaint.
TEST_F(FrontEndWalk, PaletteScreensAtEightBits) {
    const Walk walk = RunWalk(Script(kKeyboardWalk), 6000, {"VESKER_DESKTOP_DEPTH=8"});
    ExpectQuitByTheTitle(walk);
    ExpectGoldensInOrder(walk, {"walk8_halvane.png", "walk8_legal.png", "walk8_title.png",
                                "walk8_rider.png", "walk8_cycle.png", "walk8_mode.png",
                                "walk8_level.png"});
}

constexpr int kGoTime = kFirstPress + 4 * kPressGap; // the fifth press

TEST_F(FrontEndWalk, GoOnTheLevelSelectionStartsTheMatch) {
    const Walk walk = RunWalk(Script({"Return", "Return", "Return", "Return", "Return"}) +
                                  LeaveMatchAfter(kGoTime),
                              kSafetyFrames);
    EXPECT_EQ(walk.exitCode, 0) << walk.errors;
    EXPECT_TRUE(MatchStarted(walk)) << walk.output << walk.errors;
    // Every object gave its models back: the model manager ends without an assertion.
    EXPECT_EQ(walk.errors.find("Internal error"), std::string::npos) << walk.errors;
    EXPECT_EQ(walk.errors.find("frame limit reached"), std::string::npos) << walk.errors;
}

TEST_F(FrontEndWalk, StillScreensMatchTheirPictures) {
    struct Stop {
        const char* golden;
        std::vector<std::string> presses;
        const char* depth;
    };
    const Stop stops[] = {
        // The lounge with each of its three hot spots highlighted: the pits button, the card,
        // the refund; the buttons not highlighted show unlit.
        {"frontend_rider.png", {"Return"}, "16"},
        {"frontend_rider_card.png", {"Return", "Up"}, "16"},
        {"frontend_rider_refund.png", {"Return", "Left"}, "16"},
        // The pits as they open: the arena half of the sign is highlighted.
        {"frontend_cycle.png", {"Return", "Return"}, "16"},
        // The controls screen from the front end's pause menu on the level selection.
        {"frontend_controls.png",
         {"Return", "Return", "Return", "Return", "Escape", "Down", "Down", "Down", "Return"},
         "16"},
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
TEST_F(FrontEndWalk, MouseAndJoystickAloneReachTheMatch) {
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

namespace {

// A script built press by press, each press a gap after the one before.
class Timeline {
public:
    explicit Timeline(int start) : now_(start) {}
    Timeline& Press(const std::string& key, int gap) {
        text_ += KeyAt(now_, key);
        now_ += gap;
        return *this;
    }
    Timeline& Presses(const std::vector<std::string>& keys, int gap) {
        for (const std::string& key : keys) Press(key, gap);
        return *this;
    }
    Timeline& Wait(int ms) {
        now_ += ms;
        return *this;
    }
    const std::string& Text() const { return text_; }

private:
    int now_;
    std::string text_ = "100 mouse move 639 0\n";
};

// Title, rider, cycle, mode and level selection; the ball match on the short training level
// with help (F1 twice) and the pause menu's options (OK, then resume); its time runs out, the
// results, play again "no"; on the level selection the pause menu's options with help (F1
// twice), OK and resume back to the level selection; back through the menus to the title's
// quit.
std::string FullWalkScript() {
    Timeline walk(kFirstPress);
    walk.Presses({"Return", "Return", "Return", "Return", "Return"}, kPressGap); // GO
    walk.Wait(6000 - kPressGap).Press("F1", 2000).Press("F1", 2000);             // help
    // A chosen button blinks and its click sounds for 2.1 s before the next screen comes.
    walk.Press("Escape", 1000).Press("Down", 500).Press("Down", 500).Press("Return", 3000);
    walk.Press("Right", 500).Press("Return", 3000).Press("Return", 18500); // OK, resume
    // Time up: Esc closes the result box, then the high-score box.
    walk.Press("Escape", 2000).Press("Escape", 3000);
    walk.Press("Right", 3000).Press("Return", 3000); // play again: no
    walk.Press("Escape", 1000).Press("Down", 500).Press("Down", 500).Press("Return", 3000);
    walk.Press("F1", 2000).Press("F1", 1000).Press("Right", 500).Press("Return", 3000);
    walk.Press("Return", 3000); // resume: the level selection again
    walk.Presses({"Left", "Return", "Left", "Return", "Down", "Return", "Left", "Return", "Right",
                  "Right", "Return"},
                 kPressGap);
    return walk.Text();
}

constexpr int kFullWalkFrames = 12000; // a walk that goes astray still ends

// The match ended once, by its time: nobody scored.
bool PlayedTheShortLevelOut(const Walk& walk) {
    const size_t at = walk.output.find("match mode=ball result=TRY_AGAIN");
    return at != std::string::npos && walk.output.find("match mode=", at + 1) == std::string::npos;
}

TEST_F(FrontEndWalk, AWholeMatchFromTheTitleAndBack) {
    const std::vector<Walk> walks = RunWalks(
        {{FullWalkScript(), kFullWalkFrames, {}}, {FullWalkScript(), kFullWalkFrames, {}}});
    const Walk& walk = walks[0];
    ExpectQuitByTheTitle(walk);
    EXPECT_TRUE(PlayedTheShortLevelOut(walk)) << walk.output;
    EXPECT_EQ(DifferingFrames(walk, walks[1]), 0) << "of " << walk.frames.size() << " frames";
    // Each screen's first full repaint, the results and the question, in the walk's order;
    // after the front end's pause menu, resume is back on the level selection.
    ExpectGoldensInOrder(
        walk, {"walk_halvane.png", "walk_intro.png", "walk_legal.png", "walk_title.png",
               "walk_rider.png", "walk_cycle.png", "walk_mode.png", "walk_level.png",
               "walk_loading.png", "walk_match.png", "walk_help.png", "walk_pause.png",
               "walk_options.png", "walk_results.png", "walk_playagain.png", "walk_level.png",
               "walk_pause_front.png", "walk_options_front.png", "walk_level.png"});
}

// The same walk on the accelerated display: the flow only (its 3D frames are the renderer's).
TEST_F(FrontEndWalk, AWholeMatchOnTheAcceleratedDisplay) {
    const Walk walk = RunWalk(FullWalkScript(), kFullWalkFrames, {"VESKER_RWL_ACCELERATOR=1"});
    ExpectQuitByTheTitle(walk);
    EXPECT_TRUE(PlayedTheShortLevelOut(walk)) << walk.output;
}

} // namespace
