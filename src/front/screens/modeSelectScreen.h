// Mode selection: a stadium with three mode windows (war, race, ball); the chosen mode's
// window plays its movie, flags wave and now and then a flyer crosses the stadium.
#pragma once

#include "front/screens/menuScreen.h"

#include <cstdint>

// The game mode of each mode button id: 0 war (2), 1 race (1), 2 ball (0).
extern const int32_t kModeButtonModes[3];
// Millisecond time of the last flight check, shared by every instance.
extern uint32_t gFlyingCheckTime;

class ModeSelectScreen : public MenuScreen {
public:
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;
    void LoadSounds() override;
    void Init() override;
    int OnTick(int* result) override;
    int ActivateHotSpot(HotSpot* hotSpot, int* result, int x, int y) override;
    void DrawHotSpot(HotSpot* hotSpot, Pixmap* target) override;

    void SelectMode(int mode);
    void DrawMode(Pixmap* target, int id, int selected);
    void OpenModeWindow(int id);
    void CloseModeWindow(int id);

    int32_t screenReady = 0;
    int32_t firstDraw = 1;
    int32_t selectedButton = 0;
    Pixmap* movieScratch = nullptr;
    Voice* ambientVoice = nullptr;
    int32_t inTransition = 0;

private:
    void Transition(int id, bool opening);
};

// Whether a random draw starts a flight: (r modulo now) has bit 0 or bit 4 set; a time of 0
// starts none.
int FlightStarts(uint32_t random, uint32_t now);
