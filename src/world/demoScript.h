// Attract demo scripts: short byte programs that load a level and play saved replays over it,
// one after the other. Opcodes: 'o' mode, circuit, level letters (load the level); 'f' and a
// zero-ended file name (load that replay from "data\replay" and play it); 'p' letter (play
// the replay at that index of gReplayList); 'c' (unload the level); 0 (end: the parent
// script, when there is one, goes on); any other byte stops the script.
#pragma once

#include <cstdint>

class ReplayRecorder;

// Bytes of a built-in script record and of the user replay script.
inline constexpr int32_t kDemoScriptBytes = 100;

class DemoScript {
public:
    explicit DemoScript(const uint8_t* script, int32_t length = kDemoScriptBytes);
    virtual ~DemoScript();
    // Runs commands from the current position until one plays a replay or the script ends.
    virtual void Step();

    int32_t position = 0;
    int32_t skip = 0;
    DemoScript* parent = nullptr;
    const uint8_t* bytes = nullptr;
    ReplayRecorder* loadedReplay = nullptr;
    int32_t length = kDemoScriptBytes; // reads never go past it

    DemoScript(const DemoScript&) = delete;
    DemoScript& operator=(const DemoScript&) = delete;

private:
    // Forgets the replay the last 'f' loaded (off gReplayList, deleted).
    void DropLoadedReplay();
    uint8_t Next();
};

// The six built-in scripts.
extern const uint8_t kDemoScripts[6][kDemoScriptBytes];
// The script built for user replays.
extern uint8_t gDemoScriptBuffer[kDemoScriptBytes];
// The next user replay slot (0-6) to try.
extern int32_t gUserReplaySlot;

// The script the attract demo runs: half of the time a built-in one, else one made for the
// next user replays that open (a built-in one when none does).
const uint8_t* ChooseDemoScript();
// Seeds the choice's random numbers (tests); otherwise they are seeded from the clock.
void SeedDemoScriptChoice(uint32_t seed);
