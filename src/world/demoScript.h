// Attract demo scripts: byte programs that load a level and play saved replays over it (a
// stand-in until they are built: there is no script to choose).
#pragma once

#include <cstdint>

class ReplayRecorder;

class DemoScript {
public:
    explicit DemoScript(const uint8_t* script);
    virtual ~DemoScript();
    // Runs commands from the current position.
    virtual void Step();

    int32_t position = 0;
    int32_t skip = 0;
    DemoScript* parent = nullptr;
    const uint8_t* bytes = nullptr;
    ReplayRecorder* loadedReplay = nullptr;

    DemoScript(const DemoScript&) = delete;
    DemoScript& operator=(const DemoScript&) = delete;
};

// The script the attract demo runs; null when there is none.
const uint8_t* ChooseDemoScript();
