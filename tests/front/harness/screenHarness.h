// Real front-end screens run through their own Run loops, headless, on the generated data
// tree and the stepped clock, with scripted keys, mouse clicks and joystick events.
#pragma once

#include "front/screens/hotSpot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AppState;
class MenuScreen;
class PalettedDisplay;

namespace harness {

// What a screen's Run answers when the harness closed it: no input ended the screen itself.
inline constexpr int kStoppedByHarness = -77;

// The devices a case uses.
enum class Device { kKeyboard, kMouse, kJoystick };

// One input of a case, in the order given; each takes its own slot of game time.
struct Input {
    enum Kind {
        kKey,      // a key pressed and released (SDL scancode name)
        kClick,    // the mouse moved onto a hot spot and button 1 clicked there
        kClickAt,  // the mouse clicked at a point of the 640 x 480 picture
        kClickIn,  // the mouse clicked at (x, y) from a hot spot's top-left corner
        kMoveOnto, // the mouse moved onto a hot spot, no click
        kMoveTo,   // the mouse moved to a point of the picture, no click
        kStick,    // the first stick's axis pushed to one end and let go
        kButton,   // a joystick button pressed and released
        kWait,     // nothing for a while
    };
    Kind kind;
    std::string key;  // kKey
    int value = 0;    // hot-spot id (kClick, kMoveOnto), button, axis, wait in ms
    int x = 0, y = 0; // kClickAt, kClickIn; kStick: y = -1 low end, +1 high end
};

Input Key(const char* name);
Input Click(int hotSpotId);
Input ClickAt(int x, int y);
Input ClickIn(int hotSpotId, int dx, int dy);
Input MoveOnto(int hotSpotId);
Input MoveTo(int x, int y);
Input StickLeft();
Input StickRight();
Input StickUp();
Input StickDown();
Input Button(int button);
Input Wait(int ms);

// The shared data tree: fonts, front-end pictures, buttons, movies, control files and level
// lists, written once by the data generator and reused while the generator is unchanged.
const std::string& FrontEndTree();

// One case's world: a copy of the tree, the display with the game's window procedure, the
// devices and the stepped clock; made and given back whole, so that cases share nothing.
class ScreenHarness {
public:
    explicit ScreenHarness(int desktopDepth = 16);
    ~ScreenHarness();
    ScreenHarness(const ScreenHarness&) = delete;
    ScreenHarness& operator=(const ScreenHarness&) = delete;

    // Starts the devices, the input manager, the sound catalogue, the front-end palettes and
    // the front-end session, as the start-up does. Called by the first Run.
    void StartDevices();

    // Runs screen id as the screen machine runs one state (factory, Enter, Run, Leave until 0)
    // with gScreenId = id, playing the inputs once the screen is running; the screen is
    // closed by the harness (kStoppedByHarness) after the last input if it is still open.
    // A joystick is plugged in when asked for by the test's first Run.
    // Returns the screen's result.
    int Run(int id, const std::vector<Input>& inputs, bool joystick = false);

    // The root of this test's copy of the tree (progress and control files are its own).
    std::string root;
    std::unique_ptr<PalettedDisplay> display;
    bool devicesStarted = false;
    std::string dialogTimeout; // the setting before the harness shortened it
    // A box whose text holds this is part of the case; any other box fails it.
    std::string allowedBox;
    // Boxes shown since the devices started whose text holds this.
    int BoxesShown(const std::string& text) const;
    // Milliseconds of the test clock that the last Run took.
    uint32_t ranMs = 0;
    int boxesBefore = 0;
};

// A point of the hot spot that the screen's list resolves to it (an opaque pixel not covered
// by a hot spot earlier in the list); false when there is none.
bool PointOnHotSpot(HotSpot* list, HotSpot* target, int* x, int* y);

} // namespace harness
