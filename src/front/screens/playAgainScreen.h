// The question after a lost single-player match: yes or no over the last frame; the answer
// goes into gPlayAgain.
#pragma once

#include "front/screens/menuScreen.h"

class PlayAgainScreen : public MenuScreen {
public:
    int Enter() override;
    void FreeResources() override;
    void Init() override;
    int ActivateHotSpot(HotSpot* hotSpot, int* result, int x, int y) override;
    void DrawOverlay(Pixmap* target) override;

    Pixmap* questionBox = nullptr;
};
