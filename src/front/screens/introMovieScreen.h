// The opening movie of the start-up, played once when the game window is active.
#pragma once

#include "front/screens/screen.h"

class IntroMovieScreen : public Screen {
public:
    int Enter() override { return 0; }
    int Run() override;
    int Leave(int) override { return 0; }
    void Draw(port::win32::HWND, const port::win32::RECT*) override {}
};
