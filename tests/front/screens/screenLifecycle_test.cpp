// Every screen the factory makes gives back what it took between its construction and its
// deletion: the input bindings, its user of the loaded sound set and the cursor's show count.
#include "front/screens/appState.h"
#include "front/screens/frontEndClock.h"
#include "front/screens/frontEndPictures.h"
#include "front/screens/gameApp.h"
#include "front/screens/hotSpot.h"
#include "front/screens/screen.h"
#include "front/sounder.h"
#include "platform/displayFixture.h"
#include "platform/fontFixture.h"
#include "platform/inputFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// A full-screen display that counts the cursor's show calls.
class CursorCountingDisplay : public PalettedDisplay {
public:
    using PalettedDisplay::PalettedDisplay;
    int IsFullScreen() override { return 1; }
    void ShowCursor() override { ++shown; }
    void HideCursor() override { --shown; }
    int shown = 0;
};

class ScreenLifecycle : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        port::ddraw::ResetDriverConfig();
        port::ddraw::GetDriverConfig().desktopDepth = 16;
        port::ddraw::ApplyDriverConfig();
        // The controls screen needs its three fonts; every picture may be missing.
        const std::string root = testsupport::MakeFontTree();
        for (const char* name : {"grn0u01s", "grn1u01s", "whtu01s"})
            std::filesystem::copy_file(root + "/data/fonts/blocks.rsf",
                                       root + "/data/fonts/" + name + ".rsf");
        display_ = std::make_unique<CursorCountingDisplay>(
            nullptr, testsupport::TestWindowProc, "Tarnwick", nullptr, 640, 480, 0xFFFFFFFFu, 0, 0);
        gDisplay = display_.get();
        new InputManager; // becomes gInputManager; the fixture deletes it
    }
    void TearDown() override {
        ReleaseScreenSnapshot();
        gDisplay = nullptr;
        display_.reset();
        port::ddraw::ResetDriverConfig();
        port::ddraw::ApplyDriverConfig();
        InputTest::TearDown();
    }
    static int DeviceUses() { return gKeyboardUseCount + gMouseUseCount + gJoystickUseCount; }

    std::unique_ptr<CursorCountingDisplay> display_;
};

TEST_F(ScreenLifecycle, EachScreenGivesBackWhatItTook) {
    struct Case {
        int32_t id;
        bool keepsBindings; // changes no bindings (what lies under keeps its own)
    };
    const Case cases[] = {
        {kScreenIntroMovie, true},    {kScreenTitle, false},       {kScreenHighScores, false},
        {kScreenAttractDemo, true},   {kScreenOptions, false},     {kScreenModeSelect, false},
        {kScreenCycleSelect, false},  {kScreenModeIntro, false},   {kScreenRoundSummary, false},
        {kScreenGameOver, false},     {kScreenLoading, false},     {kScreenRiderSelect, false},
        {kScreenLevelSelect, false},  {kScreenVictory, false},     {kScreenHelp, true},
        {kScreenPauseMenu, false},    {kScreenLegalNotice, false}, {kScreenControls, false},
        {kScreenTitleAttract, false}, {kScreenPlayAgain, false},   {kScreenPublisherLogo, false},
    };
    PreloadSounds(0); // a user of the sounds under every screen, as a match is
    for (const Case& c : cases) {
        ASSERT_EQ(gInputManager->Bind(gKeyboard, kBindPressed, 'Z', 0x80000000u), 1);
        const int uses = DeviceUses();
        const int32_t soundUsers = gSoundLoadCount;
        const int shown = display_->shown;
        AppState* state = CreateScreen(c.id);
        ASSERT_NE(state, nullptr) << c.id;
        EXPECT_EQ(display_->shown, shown + 1) << c.id << ": a screen shows the cursor";
        state->Enter();
        while (state->Leave(0) != 0) {
        }
        delete state;
        EXPECT_EQ(display_->shown, shown) << c.id;
        EXPECT_EQ(gSoundLoadCount, soundUsers) << c.id;
        EXPECT_EQ(DeviceUses(), c.keepsBindings ? uses : 0) << c.id;
        gInputManager->ClearBindings();
    }
    UnloadSounds();
    EXPECT_EQ(gSoundLoadCount, 0);
}

// The press that closed the help picture is still the input manager's last word (nothing newer
// was polled in that instant) and a queued button event: neither reaches the screen below.
TEST_F(ScreenLifecycle, TheInputThatClosesHelpStaysWithHelp) {
    ASSERT_EQ(gInputManager->Bind(gKeyboard, kBindPressed, 0x0D, kMenuActivate), 1);
    {
        InputLockHold hold;
        gLastControlWord = kMenuActivate;
    }
    PostButtonPress(gKeyboard, 0x0D);
    AppState* help = CreateScreen(kScreenHelp);
    help->Enter();
    while (help->Leave(0) != 0) {
    }
    delete help;
    EXPECT_EQ(gInputManager->ReadControlWord(), 0u);
    EXPECT_EQ(DeviceUses(), 1) << "the bindings of the screen below stay";
}

// A picture screen that ends on input after a one-second time-out, binding nothing itself.
class PictureScreen : public Screen {
public:
    int GetTimeout() override { return 1; }
    int OnTimeout() override { return 40; }
    int OnInput() override { return 41; }
    int WantsControls() override { return 0; }
    void LoadSounds() override {}
    void UnloadSounds() override {}
};

TEST_F(ScreenLifecycle, InputHeldWhenAPictureScreenStartsDoesNotEndIt) {
    ASSERT_EQ(gInputManager->Bind(gKeyboard, kBindPressed, 0x20, 0x1), 1);
    Key(0x20, true); // pressed on the screen before and still held
    AdvanceOnePoll(*gInputManager);
    AdvanceOnePoll(*gInputManager);
    gFrontEndStepMs = 16;
    PictureScreen screen;
    screen.Enter();
    EXPECT_EQ(screen.Run(), 40) << "the held press was read away on the first pass";
    gFrontEndStepMs = -1;
    Key(0x20, false);
}

} // namespace
