// The attract demo: plays a demo script of recorded replays as a demo state, then the title
// screen. VESKER_DEMO=N runs N demos straight after start-up and ends the program.
#pragma once

#include "front/screens/screen.h"

class DemoScreen : public Screen {
public:
    int Enter() override;
    int Run() override;
    int Leave(int) override { return 0; }
};

// 1 when VESKER_DEMO asks for a number of demos (1-99).
int DirectDemoRequested();
// Runs the demos VESKER_DEMO asks for, one demo state each; the program's exit code.
int RunDirectDemos();
