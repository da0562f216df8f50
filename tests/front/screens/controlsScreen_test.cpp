// The controls screen's capture of keys, joystick buttons and list clicks, and its save, on
// the test clock with a fake joystick plugged in.
#include "front/controlSets.h"
#include "front/screens/controlsScreen.h"
#include "platform/displayFixture.h"
#include "platform/fontFixture.h"
#include "platform/inputFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs a real ControlsScreen on a 640 x 480 display and feeds it input through the globals, the
// fake joystick and the test clock. The screen writes its bindings straight into the global
// kActionTable, so the table and the two control set globals are saved before each test and put
// back after it. Tests open a set with Open, cause input with PressKey or Click, and read the
// result from the table and gSelectedActionRow.
class ControlsCapture : public InputTest {
protected:
    // InputTest::SetUp runs before anything else in this fixture, so the joystick count is given
    // by an override and not set later.
    int JoysticksAtStart() const override { return 1; }

    void SetUp() override {
        InputTest::SetUp();
        std::memcpy(savedTable_, kActionTable, sizeof savedTable_);
        savedSelected_ = gSelectedControlSet;
        savedShown_ = gShownControlSet;
        port::ddraw::ResetDriverConfig();
        port::ddraw::GetDriverConfig().desktopDepth = 16;
        port::ddraw::ApplyDriverConfig();
        root_ = testsupport::MakeFontTree();
        const std::string& root = root_;
        // One generated font file is copied under three more names, so that fonts of these names
        // can be found in the test tree.
        for (const char* name : {"grn0u01s", "grn1u01s", "whtu01s"})
            std::filesystem::copy_file(root + "/data/fonts/blocks.rsf",
                                       root + "/data/fonts/" + name + ".rsf");
        std::filesystem::create_directories(root + "/controls");
        display_ = std::make_unique<PalettedDisplay>(
            nullptr, testsupport::TestWindowProc, "Tarnwick", nullptr, 640, 480, 0xFFFFFFFFu, 0, 0);
        gDisplay = display_.get();
        gPendingKey = -1;
    }
    // The screen goes first, while gDisplay still points to a live display, and only then is the
    // display destroyed. The check for null covers tests that have already released their screen.
    void TearDown() override {
        if (screen_) screen_->FreeResources();
        screen_.reset();
        gDisplay = nullptr;
        display_.reset();
        port::ddraw::ResetDriverConfig();
        port::ddraw::ApplyDriverConfig();
        std::memcpy(kActionTable, savedTable_, sizeof savedTable_);
        gSelectedControlSet = savedSelected_;
        gShownControlSet = savedShown_;
        gPendingKey = -1;
        InputTest::TearDown();
    }

    // Opens the screen on the given set; the first idle call starts the capture timer.
    ControlsScreen& Open(int set) {
        // The set is chosen before the screen is built and initialised, because that decides the
        // first selected row: 0 for the keyboard, 7 for the mouse and joystick. A test that opens
        // a second screen first frees the resources of the old one, since this assignment destroys
        // the old screen only after the new one has been constructed.
        gSelectedControlSet = set;
        screen_ = std::make_unique<ControlsScreen>();
        screen_->Init();
        Idle();
        return *screen_;
    }
    // One capture check: more than 100 ms after the last.
    void Idle() {
        port::winmm::AdvanceTestClock(101);
        int result = 0;
        // An answer of 0 means that the screen goes on. A screen that ends answers 1 and sets the
        // result, as the save test shows.
        EXPECT_EQ(screen_->OnIdle(&result), 0);
    }
    // The key goes into gPendingKey and its parameter into gLastKeyParam, and the idle call takes
    // both. The fixed parameter is looked for again in the table's keyParam.
    void PressKey(int vk) {
        gPendingKey = vk;
        gLastKeyParam = 0x00210001;
        Idle();
    }
    // Calls the handler with the screen's own list spot, number 13. The y value picks the row, so
    // x stays at 200. The ASSERT leaves only this helper when it fails, and the calling test
    // carries on.
    void Click(int y) {
        HotSpot* list = screen_->hotSpots ? screen_->hotSpots->FindById(13) : nullptr;
        ASSERT_NE(list, nullptr);
        int result = 0;
        EXPECT_EQ(screen_->ActivateHotSpot(list, &result, 200, y), 0);
    }
    static uint16_t Key(int row, int set) { return kActionTable[row].key[set]; }

    std::unique_ptr<ControlsScreen> screen_;
    std::string root_;

private:
    std::unique_ptr<PalettedDisplay> display_;
    ControlAction savedTable_[kActionCount];
    int savedSelected_ = 0;
    int savedShown_ = 0;
};

TEST_F(ControlsCapture, KeysFillTheRowsInTurnAndWrapBySet) {
    Open(kControlSetKeyboard);
    EXPECT_EQ(gSelectedActionRow, 0);
    PressKey(0x70); // F1: help, never a control
    PressKey(0x1B); // Escape
    EXPECT_EQ(gSelectedActionRow, 0) << "unbindable keys assign nothing";
    EXPECT_EQ(gPendingKey, -1) << "but are consumed";
    // Each key assigned moves the selection on by one row. The 16 keys from 'A' fill rows 0 to 15,
    // and the last one brings the selection back to row 0.
    for (int row = 0; row < kActionCount; ++row) PressKey('A' + row);
    EXPECT_EQ(Key(0, kControlSetKeyboard), 'A');
    EXPECT_EQ(Key(15, kControlSetKeyboard), 'A' + 15);
    EXPECT_EQ(kActionTable[15].keyParam[kControlSetKeyboard], 0x00210001u);
    EXPECT_EQ(gSelectedActionRow, 0) << "the keyboard set wraps from row 15 to row 0";

    screen_->FreeResources();
    Open(kControlSetMouse);
    EXPECT_EQ(gSelectedActionRow, 7);
    // Rows 7 to 15 are nine rows, so nine keys fill them all and return to row 7. The rows before
    // 7 are not reached by capture in this set.
    for (int i = 0; i < 9; ++i) PressKey('B');
    EXPECT_EQ(gSelectedActionRow, 7) << "the mouse set wraps from row 15 to row 7";
    EXPECT_EQ(Key(15, kControlSetMouse), 'B');
}

TEST_F(ControlsCapture, AHeldButtonIsTakenOnceAndTheMenuButtonsNever) {
    Open(kControlSetJoystick);
    ASSERT_EQ(gSelectedActionRow, 7);
    // A button is taken on the check that first sees it down and is then ignored until a check has
    // seen it up. This is why an Idle stands between the release and the second press below:
    // without it the release would go unnoticed and row 8 would stay unassigned.
    port::winmm::SetFakeJoystickButton(stick[0], 3, true);
    Idle();
    EXPECT_EQ(Key(7, kControlSetJoystick), kKeyJoyButtonA + 3);
    EXPECT_EQ(kActionTable[7].keyParam[kControlSetJoystick], kKeyJoyButtonA + 3u);
    Idle();
    Idle();
    EXPECT_EQ(gSelectedActionRow, 8) << "held across checks: assigned once";
    port::winmm::SetFakeJoystickButton(stick[0], 3, false);
    Idle();
    port::winmm::SetFakeJoystickButton(stick[0], 3, true);
    Idle();
    EXPECT_EQ(Key(8, kControlSetJoystick), kKeyJoyButtonA + 3) << "pressed again: assigned again";
    port::winmm::SetFakeJoystickButton(stick[0], 3, false);
    // Each menu button gets a full press and release with a check after both, so it is ignored for
    // its number and not because it was still held. The selection is at 9 after the two
    // assignments to rows 7 and 8 and must stay there.
    for (int button : {8, 9}) {
        port::winmm::SetFakeJoystickButton(stick[0], button, true);
        Idle();
        port::winmm::SetFakeJoystickButton(stick[0], button, false);
        Idle();
    }
    EXPECT_EQ(gSelectedActionRow, 9) << "buttons 8 and 9 belong to the menu";
}

TEST_F(ControlsCapture, ChecksComeAtMostEveryTenthOfASecond) {
    Open(kControlSetKeyboard);
    gPendingKey = 'Q';
    // The last check was the idle call in Open. At 100 ms since then nothing is read and the key
    // stays pending, and at 101 ms it is taken, so a key pressed between checks is delayed but not
    // lost.
    port::winmm::AdvanceTestClock(100);
    int result = 0;
    screen_->OnIdle(&result);
    EXPECT_EQ(gSelectedActionRow, 0) << "100 ms is not more than 100 ms";
    EXPECT_EQ(gPendingKey, 'Q');
    port::winmm::AdvanceTestClock(1);
    screen_->OnIdle(&result);
    EXPECT_EQ(gSelectedActionRow, 1);
}

TEST_F(ControlsCapture, ListClicksSelectRowsOrFlipTheSteering) {
    Open(kControlSetKeyboard);
    // Rows are 25 pixels apart, starting with row 0 at y 34. For 433 this gives (433 - 34) / 25 =
    // 15, rounded down, which is the last row.
    Click(433);
    EXPECT_EQ(gSelectedActionRow, 15);
    Click(34);
    EXPECT_EQ(gSelectedActionRow, 0);
    Click(34 + 3 * 25);
    EXPECT_EQ(gSelectedActionRow, 3) << "in the keyboard set row 3 is selected";

    screen_->FreeResources();
    Open(kControlSetJoystick);
    const uint16_t up = Key(kRowPitchUp, kControlSetJoystick);
    const uint16_t down = Key(kRowPitchDown, kControlSetJoystick);
    // Either direction is accepted at the start, because only the exchange matters: after the
    // click, up must hold what down held and the other way round.
    ASSERT_TRUE((up == kKeyJoyUp && down == kKeyJoyDown) ||
                (up == kKeyJoyDown && down == kKeyJoyUp));
    Click(34 + 3 * 25);
    EXPECT_EQ(Key(kRowPitchUp, kControlSetJoystick), down) << "row 3 flips the invert setting";
    EXPECT_EQ(Key(kRowPitchDown, kControlSetJoystick), up);
    EXPECT_EQ(gSelectedActionRow, 7) << "the selected row stays";

    screen_->FreeResources();
    Open(kControlSetMouse);
    const uint16_t mouseUp = Key(kRowPitchUp, kControlSetMouse);
    // The same y selects row 0 in the keyboard set. In the mouse set it changes the pitch binding
    // and leaves the selection alone, so what a click means depends on the set that is open.
    Click(34);
    EXPECT_NE(Key(kRowPitchUp, kControlSetMouse), mouseUp) << "a click at y 34 flips the mouse";
    EXPECT_EQ(gSelectedActionRow, 7);
}

TEST_F(ControlsCapture, SaveNamesEveryFileItCouldNotWriteInOneWarning) {
    struct Case {
        const char* name;
        std::vector<int> blocked; // the numbers of the files that cannot be written
        const char* warning;      // the one box's text; null for none
    };
    // The warning uses "file" for one name and "files" for more, with the names in ascending
    // order, separated by commas. All failures go into one box, so five blocked files still show a
    // single warning.
    const Case cases[] = {
        {"all written", {}, nullptr},
        {"one", {2}, "Warning: cannot write the control file \"ctrl2.dat\".\n"},
        {"two", {0, 3}, "Warning: cannot write the control files \"ctrl0.dat\", \"ctrl3.dat\".\n"},
        {"none writable",
         {0, 1, 2, 3, 4},
         "Warning: cannot write the control files \"ctrl0.dat\", \"ctrl1.dat\", "
         "\"ctrl2.dat\", \"ctrl3.dat\", \"ctrl4.dat\".\n"},
    };
    for (const Case& c : cases) {
        const std::string controls = root_ + "/controls";
        // The folder is emptied for every case. Files written or directories blocked by the case
        // before would otherwise decide the outcome of this one.
        std::filesystem::remove_all(controls);
        std::filesystem::create_directories(controls);
        // A directory where a control file belongs: no file can be written in its place.
        for (int number : c.blocked)
            std::filesystem::create_directories(controls + "/ctrl" + std::to_string(number) +
                                                ".dat/blocked");
        Open(kControlSetKeyboard);
        // The list of boxes is cleared after the screen has opened, so only boxes shown by the
        // save are counted.
        port::win32::ResetShownBoxes();
        // The save spot is built by hand here, while Click looks its spot up in the screen's own
        // list.
        HotSpot save(556, 400, 6, nullptr, nullptr, nullptr, nullptr, 0, 40, 40);
        int result = 0;
        // The screen ends with the same answer and result whether or not files failed, so a failed
        // save does not hold the player on the screen.
        EXPECT_EQ(screen_->ActivateHotSpot(&save, &result, 560, 410), 1) << c.name;
        EXPECT_EQ(result, 18) << c.name << ": the screen ends normally";
        if (c.warning) {
            ASSERT_EQ(port::win32::ShownBoxCount(), 1) << c.name;
            EXPECT_EQ(port::win32::GetShownBox(0).caption, "Warning") << c.name;
            EXPECT_EQ(port::win32::GetShownBox(0).text, c.warning) << c.name;
        } else {
            EXPECT_EQ(port::win32::ShownBoxCount(), 0) << c.name;
        }
        for (int number = 0; number <= 4; ++number) {
            const bool blocked =
                std::find(c.blocked.begin(), c.blocked.end(), number) != c.blocked.end();
            // A blocked name exists as a directory, so the check asks for a regular file and not
            // just for existence. Files numbered after a blocked one must be there too, which
            // shows that a failure does not stop the loop over the files.
            EXPECT_EQ(std::filesystem::is_regular_file(controls + "/ctrl" + std::to_string(number) +
                                                       ".dat"),
                      !blocked)
                << c.name << ": the other files are still written (ctrl" << number << ")";
        }
        // The screen is released inside the loop, so each case opens a new one and TearDown finds
        // none left to free.
        screen_->FreeResources();
        screen_.reset();
    }
}

} // namespace
