// The introduction picture of the game mode.
#pragma once

#include "front/screens/screen.h"

class ModeIntroScreen : public Screen {
public:
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;
    int GetTimeout() override { return 10; }
    int OnTimeout() override { return 0; }
    int OnInput() override { return 0; }
};
