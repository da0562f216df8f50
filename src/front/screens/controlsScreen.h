// The control configuration: the 16 actions with the key of each in the shown set, the set
// buttons, defaults, save and back; keys and joystick buttons are captured as pressed.
#pragma once

#include "front/screens/menuScreen.h"

#include <cstdint>

class FontRef;

// The row the next key goes to (0 to 15).
extern int32_t gSelectedActionRow;
// The joystick button taken at the last capture check; -1 = none.
extern int32_t gLastJoystickButton;

// The row after row in a set: wraps at 16; the steering rows 0 to 6 are skipped in the
// gamepad, joystick and mouse sets.
int NextActionRow(int set, int row);

class ControlsScreen : public MenuScreen {
public:
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;
    void FreeResources() override;
    void BindControls() override;
    void Init() override;
    int OnTick(int* result) override;
    int ActivateHotSpot(HotSpot* hotSpot, int* result, int x, int y) override;
    int OnIdle(int* result) override;

    void DrawActionList(Pixmap* target, int firstRow, int endRow, int barRow, int x, int y);

    Pixmap* config = nullptr;
    Pixmap* setButton[3] = {}; // off, on, off-highlighted
    Pixmap* knob[3] = {};
    Pixmap* listRaster = nullptr;
    Pixmap* listBackground = nullptr;
    FontRef* nameFont = nullptr;
    FontRef* steeringFont = nullptr;
    FontRef* keyFont = nullptr;
    DisplayPalette* keptPalette = nullptr;
    int32_t initialised = 0;
    uint32_t idleTimer = 0;
    int32_t idleTimerStarted = 0;

private:
    void RedrawList();
    void ShowSet(int set);
    void RefreshSteering(int set, int invert);
    void Save();
};
