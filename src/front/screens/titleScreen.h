// The main menu: the title picture with a short intro of five movies over it, the title
// music, and the single-player, network-play and quit buttons.
#pragma once

#include "front/screens/menuScreen.h"

#include <cstdint>

class RleAnimation;

struct TitleIntroStep {
    const char* movie;
    int32_t framesPerSecond;
    int32_t plays;
    int32_t x;
    int32_t y;
    int32_t sound;
};

inline constexpr int kTitleIntroStepCount = 5;
extern const TitleIntroStep kTitleIntroSteps[kTitleIntroStepCount];

class TitleScreen : public MenuScreen {
public:
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;
    void FreeResources() override;
    int OnTimeout() override { return 3; }
    void LoadSounds() override;
    void Init() override;
    int OnTick(int* result) override;
    int ActivateHotSpot(HotSpot* hotSpot, int* result, int x, int y) override;

    RleAnimation* introMovies[kTitleIntroStepCount] = {};
    RleAnimation* currentMovie = nullptr;
    int32_t introReady = 0;
    int32_t introStep = 0;
    uint32_t introTime = 0;
    Pixmap* explosionStill = nullptr;
    Voice* explosionVoice = nullptr;
    int32_t introStarted = 0;
};

// The title screen whose time-out leads to the attract demo.
class TitleReturnScreen : public TitleScreen {
public:
    int OnTimeout() override { return 4; }
};
