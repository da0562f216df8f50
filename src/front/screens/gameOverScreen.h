// A grey screen titled "Game Over".
#pragma once

#include "front/screens/screen.h"

#include <cstdio>

class GameOverScreen : public Screen {
public:
    void GetTitle(char* buffer) override { std::snprintf(buffer, 256, "Game Over"); }
    int OnTimeout() override { return 0; }
    int OnInput() override { return 0; }
};
