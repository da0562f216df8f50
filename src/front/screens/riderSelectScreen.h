// Rider selection: the card of the current rider, a click on it turns to the next rider;
// the pits button goes on to cycle selection, the refund button back to the title.
#pragma once

#include "front/screens/menuScreen.h"

#include <cstdint>

// The voice line of each rider type (catalogue entries).
extern const int32_t kRiderVoiceLines[8];

class RiderSelectScreen : public MenuScreen {
public:
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;
    void LoadSounds() override;
    void Init() override;
    int ActivateHotSpot(HotSpot* hotSpot, int* result, int x, int y) override;
    void Highlight(HotSpot* hotSpot) override;

    Pixmap* currentCard = nullptr;
    int32_t cardCount = 0;
    Pixmap* plainOverlay = nullptr;
    Pixmap* cardOverlay = nullptr;
};
