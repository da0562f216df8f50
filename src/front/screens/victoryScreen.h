// The show after every circuit of a mode is complete: the rider animation, then the mode's,
// over a still background; then the title screen. It cannot be skipped.
#pragma once

#include "front/screens/menuScreen.h"

#include <cstdint>

class RleAnimation;

struct VictoryAnimationRow {
    const char* name;
    int32_t framesPerSecond;
    int32_t passes;
    int32_t x;
    int32_t y;
};

// Row 2 x mode + i: the rider animation (i 0) and the mode's (i 1).
extern const VictoryAnimationRow kVictoryAnimations[6];

class VictoryScreen : public MenuScreen {
public:
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;
    void FreeResources() override;
    void BindControls() override {}
    void LoadSounds() override;
    int OnCommand(uint32_t, int*) override { return 0; }
    void Init() override;
    int OnTick(int* result) override;
    int OnIdle(int*) override { return 0; }

    RleAnimation* animations[2] = {};
    RleAnimation* playingAnimation = nullptr;
    int32_t ready = 0;
    int32_t animationIndex = 0;
    uint32_t markTime = 0;
    int32_t mode = 0;
    int32_t started = 0;
    int32_t finished = 0;
    int32_t holding = 0;
    Voice* showVoice = nullptr;

private:
    const VictoryAnimationRow& Row(int index) const { return kVictoryAnimations[2 * mode + index]; }
    int32_t hidCursor_ = 0;
};
