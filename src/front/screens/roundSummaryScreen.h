// A grey screen titled "Round Summary".
#pragma once

#include "front/screens/screen.h"

#include <cstdio>

class RoundSummaryScreen : public Screen {
public:
    void GetTitle(char* buffer) override { std::snprintf(buffer, 256, "Round Summary"); }
    int OnTimeout() override { return 0; }
    int OnInput() override { return 0; }
};
