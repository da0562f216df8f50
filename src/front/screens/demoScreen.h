// The attract demo: plays a recorded replay as a demo state, then the title screen.
#pragma once

#include "front/screens/screen.h"

class DemoScreen : public Screen {
public:
    int Enter() override;
    int Run() override;
    int Leave(int) override { return 0; }
};
