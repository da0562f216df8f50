// The high-score picture of the attract cycle: 20 s, then the title variant that leads to
// the attract demo; any input goes back to the title screen.
#pragma once

#include "front/screens/screen.h"

class HighScoresScreen : public Screen {
public:
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;
    int GetTimeout() override { return 20; }
    int OnTimeout() override { return 22; }
    int OnInput() override { return 2; }
};
