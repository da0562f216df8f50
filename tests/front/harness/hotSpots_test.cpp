// Every hot spot of every front-end screen, by each device the screen takes: the real screen
// runs through its Run loop on the generated tree with scripted input, and its result and the
// setting it changed are what the screen is meant to give. Inputs a screen does not take end
// with the harness closing the screen and nothing changed.
#include "screenHarness.h"

#include "front/controlSets.h"
#include "front/screens/controlsScreen.h"
#include "front/screens/frontEndClock.h"
#include "front/screens/gameApp.h"
#include "front/screens/levelSelectScreen.h"
#include "match/referee.h"
#include "platform/core/settings.h"
#include "world/level.h"
#include "world/matchServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace harness;
using Inputs = std::vector<Input>;

// The result of a run in which the script ran out and the harness had to close the screen, which
// had not ended by itself.
constexpr int kStopped = kStoppedByHarness;
constexpr Device kKeys = Device::kKeyboard;
constexpr Device kMouse = Device::kMouse;
constexpr Device kStick = Device::kJoystick;

// Something a case changes (or must leave alone), read after the screen has ended.
struct Probe {
    const char* what = nullptr;
    std::function<int(const ScreenHarness&)> read;
    int expected = 0;
};

// One scripted run of one screen. The rows below are filled by position, so the order of the
// fields matters, and the last two may be left out.
struct Case {
    const char* what;
    int screen;
    Device device;
    Inputs inputs;
    // What the screen's run returns: often the number of the screen to show next, a negative code
    // such as -1 for quit, or kStopped.
    int expected;
    Probe probe = {};
    // Runs after the harness and the default settings are in place, so what it sets wins.
    std::function<void(ScreenHarness&)> before = {};
};

// These helpers only build the check. The lambda reads the global when it is called after the run,
// so tables can be built before any harness exists.
Probe GameMode(int mode) {
    return {"game mode", [](const ScreenHarness&) { return gGameMode; }, mode};
}
Probe RiderType(int type) {
    return {"rider type", [](const ScreenHarness&) { return gRiderType; }, type};
}
Probe CycleType(int type) {
    return {"cycle type", [](const ScreenHarness&) { return gCycleType; }, type};
}
Probe LevelNumber(int level) {
    return {"level number", [](const ScreenHarness&) { return gLevelNumber; }, level};
}
Probe PlayAgain(int answer) {
    return {"play again", [](const ScreenHarness&) { return gPlayAgain; }, answer};
}
Probe ReturnScreen(int id) {
    return {"return screen", [](const ScreenHarness&) { return gReturnScreenId; }, id};
}
Probe ShownSet(int set) {
    return {"shown control set", [](const ScreenHarness&) { return gShownControlSet; }, set};
}
Probe SelectedSet(int set) {
    return {"selected control set", [](const ScreenHarness&) { return gSelectedControlSet; }, set};
}
Probe ActionRow(int row) {
    return {"selected action row", [](const ScreenHarness&) { return gSelectedActionRow; }, row};
}
// Set and row are captured by value, since the probe outlives this call. The set is the column of
// kActionTable, the row the action.
Probe KeyOfRow(int set, int row, int key) {
    return {"key of the row",
            [set, row](const ScreenHarness&) { return int(kActionTable[row].key[set]); }, key};
}
constexpr const char* kPlugInGamepad = "Please Make Sure Your Gamepad Is Plugged In";
constexpr const char* kPlugInJoystick = "Please Make Sure Your Joystick Is Plugged In";
// The common beginning of both plug-in messages, so one hook serves the gamepad and the joystick
// case.
void AllowPlugInMessages(ScreenHarness& h) {
    h.allowedBox = "Please Make Sure Your ";
}
// The message shown once, and the shown set (-1 when the message was not shown once).
Probe PlugInMessageAndShownSet(const char* message, int set) {
    // Two facts in one number: -1 is no set, so a message that is absent or repeated fails the
    // case even if the right set is shown.
    return {"message shown once, shown set",
            [message](const ScreenHarness& h) {
                return h.BoxesShown(message) == 1 ? gShownControlSet : -1;
            },
            set};
}
// The music dial's step as the options screen reads it back.
Probe MusicStep(int step) {
    // The cast drops the fraction: a setting of 0.5 reads as step 5, and so would 0.59.
    return {"music step",
            [](const ScreenHarness&) { return static_cast<int>(gMusicVolumeSetting * 10.0f); },
            step};
}
Probe SoundStep(int step) {
    return {"sound step",
            [](const ScreenHarness&) { return static_cast<int>(gSoundVolumeSetting * 10.0f); },
            step};
}
Probe DisplayRealism(int step) {
    return {"display realism", [](const ScreenHarness&) { return gDisplayRealism; }, step};
}
Probe SoundRealism(int step) {
    return {"sound realism", [](const ScreenHarness&) { return gSoundRealism; }, step};
}
// 1 when the screen ended well before its time-out (input ended it), 0 when it waited.
Probe EndedByInput(uint32_t timeoutMs) {
    // The bool becomes 1 or 0 here. Screens such as the legal notice return 0 both on input and on
    // time-out, so the elapsed time is what tells the two apart.
    return {"ended by input", [timeoutMs](const ScreenHarness& h) { return h.ranMs < timeoutMs; },
            1};
}
Probe TimedOut(uint32_t timeoutMs) {
    return {"timed out", [timeoutMs](const ScreenHarness& h) { return h.ranMs >= timeoutMs; }, 1};
}

const char* DeviceName(Device d) {
    return d == kKeys ? "keyboard" : d == kMouse ? "mouse" : "joystick";
}

// Runs the cases one after another, each on a harness of its own. The order inside matters:
// construct the harness, set the defaults, call the case's hook, run the screen, then read the
// probe while the harness still lives.
void RunCases(const std::vector<Case>& cases, int desktopDepth = 16) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("screen ") + std::to_string(c.screen) + ", " +
                     std::to_string(desktopDepth) + " bits, " + DeviceName(c.device) + ": " +
                     c.what);
        ScreenHarness harness(desktopDepth);
        // Known starting points for the dial cases: music at step 5, sound at 9, both realism
        // settings at 7. An expected music step of 5 or sound realism of 7 therefore means
        // unchanged.
        gMusicVolumeSetting = 0.5f;
        gSoundVolumeSetting = 0.9f;
        gDisplayRealism = gSoundRealism = 7;
        if (c.before) c.before(harness);
        // The last argument is true for joystick cases alone; the plug-in message cases of the
        // controls screen rely on running without a stick.
        EXPECT_EQ(harness.Run(c.screen, c.inputs, c.device == kStick), c.expected);
        if (c.probe.read) {
            EXPECT_EQ(c.probe.read(harness), c.probe.expected) << c.probe.what;
        }
    }
}

// Turns the pause menu's quit button into aborting the match, with the result -4 instead of -1.
void InMatch(ScreenHarness&) {
    gInMatch = 1;
}
void RiderSeven(ScreenHarness&) {
    gRiderType = 7;
}
// Gives the pause menu a screen to go back to, so the probe can tell resume, which keeps it, from
// quit, which sets it to 0.
void OpenedFromTitle(ScreenHarness&) {
    gReturnScreenId = kScreenTitle;
}

// The table is returned by a function so that the title test runs it at 16 bits and the eight-bit
// test takes its mouse rows again.
std::vector<Case> TitleScreenCases() {
    // Buttons 0, 1 and 2 are single player, network play and quit, and the selection starts on 0.
    // Left wraps from 0 to 2, so Left and Return give -1. Network play returns 2, the title again,
    // because its set-up is cancelled. Screen 22 takes single player the same way, but ends its
    // intro with 4 where screen 2 gives 3.
    return {
        {"Enter on single player", 2, kKeys, {Key("Return")}, 14},
        {"Space on single player", 2, kKeys, {Key("Space")}, 14},
        {"right to network play, Enter: set-up cancelled",
         2,
         kKeys,
         {Key("Right"), Key("Return")},
         2},
        {"left wraps to quit", 2, kKeys, {Key("Left"), Key("Return")}, -1},
        {"down, down to quit", 2, kKeys, {Key("Down"), Key("Down"), Key("Return")}, -1},
        {"Tab is no menu key", 2, kKeys, {Key("Tab")}, kStopped},
        {"an arrow held with auto-repeat moves once",
         2,
         kKeys,
         {KeyHeld("Right", 1000), Key("Return")},
         2},
        {"the stick held left moves once", 2, kStick, {StickLeftHeld(1000), Button(0)}, -1},
        {"Esc opens the pause menu", 2, kKeys, {Key("Escape")}, 18, ReturnScreen(2)},
        {"F1 opens help, a key closes it, Enter then chooses",
         2,
         kKeys,
         {Key("F1"), Key("A"), Key("Return")},
         14},
        {"click on single player", 2, kMouse, {Click(0)}, 14},
        {"click on network play", 2, kMouse, {Click(1)}, 2},
        {"click on quit", 2, kMouse, {Click(2)}, -1},
        {"hover on quit, Enter", 2, kMouse, {MoveOnto(2), Key("Return")}, -1},
        {"a right click is no menu click", 2, kMouse, {RightClick(0)}, kStopped},
        {"click beside the buttons", 2, kMouse, {ClickAt(600, 20)}, kStopped},
        {"button 0 on single player", 2, kStick, {Button(0)}, 14},
        {"buttons 1, 2 and 8 activate too", 2, kStick, {StickLeft(), Button(8)}, -1},
        {"stick right, button 1: network play", 2, kStick, {StickRight(), Button(1)}, 2},
        {"stick up wraps to quit", 2, kStick, {StickUp(), Button(2)}, -1},
        {"button 9 opens the pause menu", 2, kStick, {Button(9)}, 18, ReturnScreen(2)},
        {"button 5 is not bound", 2, kStick, {Button(5)}, kStopped},
        {"the intro ends: the high scores", 2, kKeys, {Wait(20000)}, 3},
        {"the attract title's intro ends: the demo", 22, kKeys, {Wait(20000)}, 4},
        {"the attract title takes the buttons too", 22, kMouse, {Click(0)}, 14},
    };
}

TEST(HotSpotTable, TitleScreen) {
    RunCases(TitleScreenCases());
}

// Hot spot 0 is refund, 1 the pits and 2 the rider card; the pits are selected at the start. The
// card does not end the screen, so its cases expect kStopped and look at the rider: two clicks
// lead from 0 over 1 to 2.
std::vector<Case> RiderSelectionCases() {
    return {
        {"Enter on the pits", 14, kKeys, {Key("Return")}, 7, RiderType(0)},
        {"left to refund", 14, kKeys, {Key("Left"), Key("Return")}, 2},
        {"up to the card turns to the next rider",
         14,
         kKeys,
         {Key("Up"), Key("Return")},
         kStopped,
         RiderType(1)},
        {"the card after rider 7 is rider 0",
         14,
         kKeys,
         {Key("Up"), Key("Return")},
         kStopped,
         RiderType(0),
         RiderSeven},
        {"down from the card to the pits", 14, kKeys, {Key("Up"), Key("Down"), Key("Return")}, 7},
        {"Esc opens the pause menu", 14, kKeys, {Key("Escape")}, 18, ReturnScreen(14)},
        {"F1 shows help over the riders, a key closes it, the screen stays",
         14,
         kKeys,
         {Key("F1"), Key("A")},
         kStopped,
         RiderType(0)},
        {"click on the pits", 14, kMouse, {Click(1)}, 7},
        {"click on refund", 14, kMouse, {Click(0)}, 2},
        {"hover on the card, Enter",
         14,
         kMouse,
         {MoveOnto(2), Key("Return")},
         kStopped,
         RiderType(1)},
        {"two clicks on the card", 14, kMouse, {Click(2), Click(2)}, kStopped, RiderType(2)},
        {"button 0 on the pits", 14, kStick, {Button(0)}, 7},
        {"stick left, refund", 14, kStick, {StickLeft(), Button(0)}, 2},
        {"stick up, the card", 14, kStick, {StickUp(), Button(0)}, kStopped, RiderType(1)},
    };
}

TEST(HotSpotTable, RiderSelection) {
    RunCases(RiderSelectionCases());
}

// Hot spot 0 is the cycle button, 2 the arena and 3 the lounge, with the arena selected at first.
// The button steps backwards through the unlocked cycles and wraps: one press goes from 0 to 9,
// the second to 6, passing over 8 and 7.
std::vector<Case> CycleSelectionCases() {
    return {
        {"Enter on the arena", 7, kKeys, {Key("Return")}, 6, CycleType(0)},
        {"down to the lounge", 7, kKeys, {Key("Down"), Key("Return")}, 14},
        {"left to the cycle button: previous unlocked cycle",
         7,
         kKeys,
         {Key("Left"), Key("Return")},
         kStopped,
         CycleType(9)},
        {"the button twice",
         7,
         kKeys,
         {Key("Left"), Key("Return"), Key("Return")},
         kStopped,
         CycleType(6)},
        {"right from the button back to the arena",
         7,
         kKeys,
         {Key("Left"), Key("Return"), Key("Right"), Key("Return")},
         6,
         CycleType(9)},
        {"click on the arena half", 7, kMouse, {Click(2)}, 6},
        {"click on the lounge half", 7, kMouse, {Click(3)}, 14},
        {"click on the cycle button", 7, kMouse, {Click(0)}, kStopped, CycleType(9)},
        {"button 0 on the arena", 7, kStick, {Button(0)}, 6},
        {"stick down, the lounge", 7, kStick, {StickDown(), Button(0)}, 14},
        {"stick left, the cycle button",
         7,
         kStick,
         {StickLeft(), Button(0)},
         kStopped,
         CycleType(9)},
    };
}

TEST(HotSpotTable, CycleSelection) {
    RunCases(CycleSelectionCases());
}

// Hot spot numbers are not mode numbers: spot 0 is war, mode 2; spot 1 is race, mode 1; spot 2 is
// ball, mode 0. Spots 4 and 5 are start and the pits. Choosing a mode keeps the screen open; start
// then leaves with 15 and the mode last chosen.
std::vector<Case> ModeSelectionCases() {
    return {
        {"Enter on start", 6, kKeys, {Key("Return")}, 15, GameMode(0)},
        {"left to the pits", 6, kKeys, {Key("Left"), Key("Return")}, 7},
        {"up from start to race", 6, kKeys, {Key("Up"), Key("Return")}, kStopped, GameMode(1)},
        {"race, left to war",
         6,
         kKeys,
         {Key("Up"), Key("Left"), Key("Return")},
         kStopped,
         GameMode(2)},
        {"up from the pits to ball",
         6,
         kKeys,
         {Key("Left"), Key("Up"), Key("Return")},
         kStopped,
         GameMode(0)},
        {"war, then down to start",
         6,
         kKeys,
         {Key("Up"), Key("Left"), Key("Return"), Key("Down"), Key("Return")},
         15,
         GameMode(2)},
        {"click on start", 6, kMouse, {Click(4)}, 15},
        {"hover on the pits, Enter", 6, kMouse, {MoveOnto(5), Key("Return")}, 7},
        {"click on the pits", 6, kMouse, {Click(5)}, 7},
        {"click on war", 6, kMouse, {Click(0)}, kStopped, GameMode(2)},
        {"click on race", 6, kMouse, {Click(1)}, kStopped, GameMode(1)},
        {"click on ball", 6, kMouse, {Click(2)}, kStopped, GameMode(0)},
        {"button 0 on start", 6, kStick, {Button(0)}, 15},
        {"stick up, race", 6, kStick, {StickUp(), Button(0)}, kStopped, GameMode(1)},
        {"stick left, the pits", 6, kStick, {StickLeft(), Button(0)}, 7},
        {"stick left twice, up: ball",
         6,
         kStick,
         {StickLeft(), StickUp(), Button(0)},
         kStopped,
         GameMode(0)},
        {"stick up, left: war",
         6,
         kStick,
         {StickUp(), StickLeft(), Button(0)},
         kStopped,
         GameMode(2)},
    };
}

TEST(HotSpotTable, ModeSelection) {
    RunCases(ModeSelectionCases());
}

// Level buttons are numbered from 0 within the page, while the commands use numbers from 0x10000
// up: start, next circuit, previous circuit and back. Click(1) is thus the second level, and start
// then returns -2 with gLevelNumber at 2.
std::vector<Case> LevelSelectionCases() {
    return {
        {"Enter on start: the first training level",
         15,
         kKeys,
         {Key("Return")},
         -2,
         LevelNumber(1)},
        {"left to back", 15, kKeys, {Key("Left"), Key("Return")}, 6},
        {"next circuit on the last open page does nothing",
         15,
         kKeys,
         {Key("Up"), Key("Return")},
         kStopped},
        {"previous circuit on the first page does nothing",
         15,
         kKeys,
         {Key("Up"), Key("Up"), Key("Return")},
         kStopped},
        {"a level button, then start",
         15,
         kKeys,
         {Key("Up"), Key("Left"), Key("Down"), Key("Return"), Key("Right"), Key("Return")},
         -2,
         LevelNumber(2)},
        {"click on start", 15, kMouse, {Click(0x10000)}, -2, LevelNumber(1)},
        {"click on back", 15, kMouse, {Click(0x40000)}, 6},
        {"click on next circuit", 15, kMouse, {Click(0x20000)}, kStopped},
        {"click on previous circuit", 15, kMouse, {Click(0x30000)}, kStopped},
        {"click on the second level, then start",
         15,
         kMouse,
         {Click(1), Click(0x10000)},
         -2,
         LevelNumber(2)},
        {"button 0 on start", 15, kStick, {Button(0)}, -2, LevelNumber(1)},
        {"stick left, back", 15, kStick, {StickLeft(), Button(0)}, 6},
        {"stick up, next circuit does nothing", 15, kStick, {StickUp(), Button(0)}, kStopped},
    };
}

TEST(HotSpotTable, LevelSelection) {
    RunCases(LevelSelectionCases());
}

// Hot spot numbers and keyboard order differ: spots 0 to 3 are resume, options, quit and controls,
// but Down from resume reaches quit first and options second, and Up wraps to controls. The mouse
// rows use the numbers, the key and stick rows the order.
std::vector<Case> PauseMenuInTheFrontEndCases() {
    return {
        {"Enter on resume", 18, kKeys, {Key("Return")}, -9, ReturnScreen(2), OpenedFromTitle},
        {"down to quit",
         18,
         kKeys,
         {Key("Down"), Key("Return")},
         -1,
         ReturnScreen(0),
         OpenedFromTitle},
        {"down twice to options", 18, kKeys, {Key("Down"), Key("Down"), Key("Return")}, 5},
        {"up wraps to controls", 18, kKeys, {Key("Up"), Key("Return")}, 20},
        {"right goes to resume", 18, kKeys, {Key("Down"), Key("Right"), Key("Return")}, -9},
        {"Esc closes the menu", 18, kKeys, {Key("Escape")}, -9},
        {"click on resume", 18, kMouse, {Click(0)}, -9},
        {"click on quit", 18, kMouse, {Click(2)}, -1},
        {"click on options", 18, kMouse, {Click(1)}, 5},
        {"click on controls", 18, kMouse, {Click(3)}, 20},
        {"button 0 on resume", 18, kStick, {Button(0)}, -9},
        {"stick down twice, options", 18, kStick, {StickDown(), StickDown(), Button(0)}, 5},
        {"stick up wraps to controls", 18, kStick, {StickUp(), Button(0)}, 20},
        {"button 9 closes the menu", 18, kStick, {Button(9)}, -9},
        {"in a match the second button aborts the match",
         18,
         kMouse,
         {Click(2)},
         -4,
         ReturnScreen(0),
         InMatch},
    };
}

TEST(HotSpotTable, PauseMenuInTheFrontEnd) {
    RunCases(PauseMenuInTheFrontEndCases());
}

// Spots 0 to 3 are the dials for music, sound, display realism and sound realism; 4 is OK and 5 is
// cancel, selected at the start. OK and cancel both return 18, so only the probe shows whether the
// dial's value was kept.
std::vector<Case> OptionsScreenCases() {
    // By keys, Down reaches the music dial, Right turns 5 into 6 and Up lands on OK. ClickIn gives
    // a position inside the dial: on the music dial 0 gives step 0, 142 gives 9 and 143 gives 10,
    // so one pixel decides about the top step.
    return {
        {"Enter on cancel", 5, kKeys, {Key("Return")}, 18, MusicStep(5)},
        {"right to OK", 5, kKeys, {Key("Right"), Key("Return")}, 18, MusicStep(5)},
        {"music dial right, up to OK",
         5,
         kKeys,
         {Key("Down"), Key("Right"), Key("Up"), Key("Return")},
         18,
         MusicStep(6)},
        {"music dial left, then cancel drops it",
         5,
         kKeys,
         {Key("Down"), Key("Left"), Key("Up"), Key("Left"), Key("Return")},
         18,
         MusicStep(5)},
        {"Enter on a dial changes nothing",
         5,
         kKeys,
         {Key("Down"), Key("Return"), Key("Up"), Key("Return")},
         18,
         MusicStep(5)},
        {"Esc goes back to the pause menu", 5, kKeys, {Key("Escape")}, 18},
        {"click on cancel", 5, kMouse, {Click(5)}, 18},
        {"click on OK", 5, kMouse, {Click(4)}, 18},
        {"click right of the last mark, OK",
         5,
         kMouse,
         {ClickIn(0, 143, 5), Click(4)},
         18,
         MusicStep(10)},
        {"a click on a mark between two steps takes the lower",
         5,
         kMouse,
         {ClickIn(0, 142, 5), Click(4)},
         18,
         MusicStep(9)},
        {"click left of the first mark, OK",
         5,
         kMouse,
         {ClickIn(0, 0, 5), Click(4)},
         18,
         MusicStep(0)},
        {"the sound dial, OK", 5, kMouse, {ClickIn(1, 75, 5), Click(4)}, 18, SoundStep(5)},
        {"the display realism dial, OK",
         5,
         kMouse,
         {ClickIn(2, 100, 5), Click(4)},
         18,
         DisplayRealism(6)},
        {"the sound realism dial, OK",
         5,
         kMouse,
         {ClickIn(3, 20, 5), Click(4)},
         18,
         SoundRealism(1)},
        {"the sound realism dial, cancel",
         5,
         kMouse,
         {ClickIn(3, 20, 5), Click(5)},
         18,
         SoundRealism(7)},
        {"a dial click alone does not end the screen", 5, kMouse, {ClickIn(0, 70, 5)}, kStopped},
        {"button 0 on cancel", 5, kStick, {Button(0)}, 18},
        {"stick down, right, up, OK",
         5,
         kStick,
         {StickDown(), StickRight(), StickUp(), Button(0)},
         18,
         MusicStep(6)},
    };
}

TEST(HotSpotTable, OptionsScreen) {
    RunCases(OptionsScreenCases());
}

// Keys here are data: a press is stored in the selected row, and the selection then moves on by
// one, so A and B leave row 2 selected. That is why Return ends as 0x0D in row 0 instead of
// choosing a button; Esc still leaves, and F1 is not stored.
std::vector<Case> ControlsScreenCases() {
    // Spots 0 to 3 are the keyboard, gamepad, joystick and mouse sets, 5 is defaults, 6 save, 7
    // back, and 13 the list. Spots 10 and 11 store a mouse button in the mouse set. After a switch
    // to the mouse or gamepad set the first key goes to row 7, so button 3 ends there as 0xff53.
    // Save returns 18 and makes the shown set the selected one.
    return {
        {"Enter is captured as a key, not an activation",
         20,
         kKeys,
         {Key("Return")},
         kStopped,
         KeyOfRow(kControlSetKeyboard, 0, 0x0D)},
        {"a captured key moves to the next row",
         20,
         kKeys,
         {Key("A"), Key("B")},
         kStopped,
         ActionRow(2)},
        {"F1 assigns nothing",
         20,
         kKeys,
         {Key("F1"), Wait(300), Key("F1")},
         kStopped,
         ActionRow(0)},
        {"Esc goes to the pause menu", 20, kKeys, {Key("Escape")}, 18},
        {"click on back", 20, kMouse, {Click(7)}, 18},
        {"click on save", 20, kMouse, {Click(6)}, 18, SelectedSet(0)},
        {"click on defaults", 20, kMouse, {Click(5)}, kStopped},
        {"click on the mouse set", 20, kMouse, {Click(3)}, kStopped, ShownSet(3)},
        {"mouse set, then save selects it", 20, kMouse, {Click(3), Click(6)}, 18, SelectedSet(3)},
        {"click on the keyboard set", 20, kMouse, {Click(3), Click(0)}, kStopped, ShownSet(0)},
        {"the gamepad set without a joystick: a message, the set stays",
         20,
         kMouse,
         {Click(1)},
         kStopped,
         PlugInMessageAndShownSet(kPlugInGamepad, 0),
         AllowPlugInMessages},
        {"mouse set, the left mouse button hot spot",
         20,
         kMouse,
         {Click(3), Click(10)},
         kStopped,
         KeyOfRow(kControlSetMouse, 7, kKeyLeftMouseButton)},
        {"the mouse-button hot spots do nothing in the keyboard set",
         20,
         kMouse,
         {Click(12)},
         kStopped,
         ActionRow(0)},
        {"mouse set, the middle mouse button hot spot",
         20,
         kMouse,
         {Click(3), Click(11)},
         kStopped,
         KeyOfRow(kControlSetMouse, 7, kKeyMiddleMouseButton)},
        {"the joystick set without a joystick: a message, the set stays",
         20,
         kMouse,
         {Click(2)},
         kStopped,
         PlugInMessageAndShownSet(kPlugInJoystick, 0),
         AllowPlugInMessages},
        {"a click on row 3 of the list selects it",
         20,
         kMouse,
         {ClickIn(13, 100, 80)},
         kStopped,
         ActionRow(3)},
        {"button 8 activates back", 20, kStick, {Button(8)}, 18},
        {"button 9 goes to the pause menu", 20, kStick, {Button(9)}, 18},
        {"button 0 is no activation here", 20, kStick, {Button(0)}, kStopped},
        {"stick down to save, button 8", 20, kStick, {StickDown(), Button(8)}, 18},
        {"the gamepad set takes a pressed button",
         20,
         kStick,
         {StickLeft(), Button(8), Button(3)},
         kStopped,
         KeyOfRow(kControlSetGamepad, 7, 0xff53)},
    };
}

TEST(HotSpotTable, ControlsScreen) {
    RunCases(ControlsScreenCases());
}

// The victory show binds nothing and takes no command: it runs to its end and gives the title.
TEST(HotSpotTable, VictoryScreen) {
    const Probe wholeShow = {"the show ran its length",
                             [](const ScreenHarness& h) { return h.ranMs >= 18000; }, 1};
    // Wait(40000) outlasts the show, so the harness does not stop the screen before it gives 2 on
    // its own. Esc is the exception and gives 18.
    RunCases({
        {"keys do nothing", 16, kKeys, {Key("Return"), Key("Space"), Wait(40000)}, 2, wholeShow},
        {"clicks do nothing",
         16,
         kMouse,
         {ClickAt(320, 240), ClickAt(20, 300), Wait(40000)},
         2,
         wholeShow},
        {"buttons do nothing",
         16,
         kStick,
         {Button(0), Button(9), StickLeft(), Wait(40000)},
         2,
         wholeShow},
        {"the Esc command still opens the pause menu", 16, kKeys, {Key("Escape")}, 18},
    });
}

// A progress file with every circuit open and only the last level unwon: winning it leads the
// level selection to the victory screen, whose show then ends with the title.
TEST(HotSpotTable, VictoryFromAProgressFile) {
    // RunCases is not used, because the files have to be in harness.root before the run and two
    // screens share one harness.
    ScreenHarness harness;
    std::ofstream(harness.root + "/levels/info/balllvls.rss") << "2\n1\nPractice\n2\nOne\nTwo\n";
    {
        // The block closes the stream, so the progress file is complete before the level selection
        // reads it.
        std::ofstream progress(harness.root + "/levels/info/ballhist.rsb", std::ios::binary);
        const uint8_t bytes[8] = {0, 0, 0, 0, 1, 0, 0, 0}; // one circuit open, level 1 won
        progress.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    gGameMode = 0;
    // Plays the part of a match just won: the level is bit 1, worth 2. Together with the 1 already
    // stored for this circuit that gives 3, so both levels of the circuit count as won.
    gLevelWon = 1;
    gSelectedCircuit = 1;
    gStartedLevelBit = 1u << 1;
    // No input is given: the new win alone makes the screen end with the victory screen's number.
    EXPECT_EQ(harness.Run(kScreenLevelSelect, {}), kScreenVictory);
    // The win is used up here, so a later visit does not count it again.
    EXPECT_EQ(gLevelWon, 0);
    EXPECT_EQ(harness.Run(kScreenVictory, {Key("Return"), Wait(40000)}), kScreenTitle);
}

// Both answers return 0, so the choice is seen only in gPlayAgain: spot 0, yes, sets 1 and spot 1,
// no, sets 0. With two buttons, Right and a stick push to the left both lead from yes to no.
std::vector<Case> PlayAgainQuestionCases() {
    // The Esc cases set the old answer first and run once with each value, since a single one
    // could match by chance.
    return {
        {"Enter on yes", 23, kKeys, {Key("Return")}, 0, PlayAgain(1)},
        {"right to no", 23, kKeys, {Key("Right"), Key("Return")}, 0, PlayAgain(0)},
        // Ended without a button, the question keeps the last answer, whichever it was.
        {"Esc does nothing here, yes stays",
         23,
         kKeys,
         {Key("Escape")},
         kStopped,
         PlayAgain(1),
         [](ScreenHarness&) { gPlayAgain = 1; }},
        {"Esc does nothing here, no stays",
         23,
         kKeys,
         {Key("Escape")},
         kStopped,
         PlayAgain(0),
         [](ScreenHarness&) { gPlayAgain = 0; }},
        {"click on yes", 23, kMouse, {Click(0)}, 0, PlayAgain(1)},
        {"click on no", 23, kMouse, {Click(1)}, 0, PlayAgain(0)},
        {"button 0 on yes", 23, kStick, {Button(0)}, 0, PlayAgain(1)},
        {"stick left, no", 23, kStick, {StickLeft(), Button(0)}, 0, PlayAgain(0)},
    };
}

TEST(HotSpotTable, PlayAgainQuestion) {
    RunCases(PlayAgainQuestionCases());
}

TEST(HotSpotTable, PictureScreens) {
    // Wait(6000) outlasts the five-second limit of the logo and the notice. The high scores need
    // no time check: input gives 2 and the time-out gives 22. The loading picture and the missing
    // movie end without any input.
    RunCases({
        {"a key ends the publisher logo", 666, kKeys, {Key("A")}, 0, EndedByInput(5000)},
        {"Enter ends the publisher logo", 666, kKeys, {Key("Return")}, 0, EndedByInput(5000)},
        {"a click ends the publisher logo",
         666,
         kMouse,
         {ClickAt(320, 240)},
         0,
         EndedByInput(5000)},
        {"a right click ends it too", 666, kMouse, {RightClickAt(320, 240)}, 0, EndedByInput(5000)},
        {"a button ends the publisher logo", 666, kStick, {Button(3)}, 0, EndedByInput(5000)},
        {"a mouse move does not", 666, kMouse, {MoveTo(320, 240), Wait(6000)}, 0, TimedOut(5000)},
        {"the legal notice times out", 19, kKeys, {Wait(6000)}, 0, TimedOut(5000)},
        {"a key ends the legal notice", 19, kKeys, {Key("Space")}, 0, EndedByInput(5000)},
        {"a key on the high scores: the title", 3, kKeys, {Key("A")}, 2},
        {"a click on the high scores", 3, kMouse, {ClickAt(10, 10)}, 2},
        {"a button on the high scores", 3, kStick, {Button(0)}, 2},
        {"the high scores time out to the title variant", 3, kKeys, {Wait(21000)}, 22},
        {"a key closes help", 17, kKeys, {Key("B")}, -6},
        {"help alone binds no mouse", 17, kMouse, {ClickAt(320, 240)}, kStopped},
        {"help alone binds no stick", 17, kStick, {Button(0)}, kStopped},
        {"a key on the mode introduction", 10, kKeys, {Key("A")}, 0, EndedByInput(10000)},
        {"a key on the round summary", 11, kKeys, {Key("A")}, 0, EndedByInput(5000)},
        {"a key on game over", 12, kKeys, {Key("A")}, 0, EndedByInput(5000)},
        {"the loading picture answers 1 at once", 13, kKeys, {}, 1},
        {"no movie: the intro movie ends at once", 1, kKeys, {}, 0},
    });
}

// On an 8-bit display the palette screens' pictures are remapped and their key colours become
// palette indices of each screen's own palette: every click lands as it does at 16 bits.
TEST(HotSpotTable, MouseClicksOnAnEightBitDisplay) {
    // The list holds functions, not tables, so each table is built when its turn comes. The
    // picture screens and the victory show are not in it.
    for (auto cases : {TitleScreenCases, RiderSelectionCases, CycleSelectionCases,
                       ModeSelectionCases, LevelSelectionCases, PauseMenuInTheFrontEndCases,
                       OptionsScreenCases, ControlsScreenCases, PlayAgainQuestionCases}) {
        std::vector<Case> clicks;
        for (const Case& c : cases())
            if (c.device == kMouse) clicks.push_back(c);
        RunCases(clicks, 8);
    }
}

// The key that ends the legal notice is used up by it: the title that comes next starts with
// nothing chosen, whether the key is one of the title's own or not. The game's loop passes
// every millisecond or so and reads the input manager every other tick, so the key message
// mostly ends the notice in a pass that reads nothing, its press still queued: the notice's
// passes here are a millisecond apart, and the key lands at several points of a read's cycle.
TEST(HotSpotTable, TheKeyThatEndsTheNoticeStaysWithTheNotice) {
    // Both keys choose single player on the title, so a press that got through would give 14
    // instead of kStopped.
    for (const char* key : {"Space", "Return"}) {
        for (int late : {0, 7, 14, 21, 28}) {
            SCOPED_TRACE(std::string(key) + " " + std::to_string(late) + " ms later");
            // One harness serves both runs, so that input left over from the notice could still
            // reach the title.
            ScreenHarness harness;
            // Set after the harness is built and put back to 16 before the title, so just the
            // notice runs in one-millisecond passes.
            gFrontEndStepMs = 1;
            EXPECT_EQ(harness.Run(19, {Wait(late), Key(key)}), 0);
            gFrontEndStepMs = 16;
            // Three seconds are enough for a leftover press to act, but too short for the title's
            // intro to end by itself with 3.
            EXPECT_EQ(harness.Run(2, {Wait(3000)}), kStopped)
                << "the notice's key reached the title";
        }
    }
}

// The input that closes help is read away so that it does not act on the screen below: the
// title stays with nothing chosen.
TEST(HotSpotTable, TheInputThatClosesHelpStaysWithHelp) {
    // Each second input would do something on the title if it got through: Return and button 0
    // would give 14, a click on spot 2 would give -1.
    RunCases({
        {"the Enter that closes help does not reach the title",
         2,
         kKeys,
         {Key("F1"), Key("Return")},
         kStopped},
        {"the click that closes help does not reach the title",
         2,
         kMouse,
         {Key("F1"), Click(2)},
         kStopped},
        {"the button that closes help does not reach the title",
         2,
         kStick,
         {Key("F1"), Button(0)},
         kStopped},
    });
}

} // namespace
