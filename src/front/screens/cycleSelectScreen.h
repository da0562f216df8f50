// Cycle selection (the pits): the current cycle turns in a window; the cycle-change button
// steps to the previous unlocked cycle; the sign leads to the arena or back to the lounge.
#pragma once

#include "front/screens/menuScreen.h"

#include <cstdint>

class RleAnimation;

// The previous selectable cycle from start (wrapping from 0 to 9); start when no other.
int PreviousSelectableCycle(int start, uint32_t unlockMask);
// An index below 0, above 9 or 7 becomes 0.
int ValidCycleIndex(int index);

class CycleSelectScreen : public MenuScreen {
public:
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;
    void LoadSounds() override;
    void Init() override;
    int OnTick(int* result) override;
    int ActivateHotSpot(HotSpot* hotSpot, int* result, int x, int y) override;
    void DrawHotSpot(HotSpot* hotSpot, Pixmap* target) override;
    void DrawOverlay(Pixmap* target) override;

    RleAnimation* currentAnimation = nullptr;
    int32_t cycleIndex = 0;
    Voice* openingVoice = nullptr;
    uint32_t unlockMask = 0;
    int32_t firstDraw = 1;
};
