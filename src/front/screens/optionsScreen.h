// The four settings a player may change while playing, each on a dial: music and sound
// volume (11 steps), display and sound realism (10 steps); OK applies and saves them.
#pragma once

#include "front/screens/menuScreen.h"

#include <cstdint>

extern const int32_t kLongDialMarks[11];
extern const int32_t kShortDialMarks[10];

// The step of a volume setting (single precision, truncated) and back.
int VolumeToStep(float volume);
float StepToVolume(int step);
// The step a click dx pixels right of a dial's left edge selects.
int DialStepAt(const int32_t* marks, int count, int dx);

class OptionsScreen : public MenuScreen {
public:
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;
    void FreeResources() override;
    int OnCommand(uint32_t command, int* result) override;
    void Init() override;
    int OnTick(int* result) override;
    int ActivateHotSpot(HotSpot* hotSpot, int* result, int x, int y) override;
    void DrawHotSpot(HotSpot* hotSpot, Pixmap* target) override;

    void SlidePointer(HotSpot* dial, Pixmap* target, int oldStep, int newStep, int count);

    Pixmap* pointerPicture = nullptr;
    Pixmap* longDialLit = nullptr;
    Pixmap* longDial = nullptr;
    Pixmap* shortDialLit = nullptr;
    Pixmap* shortDial = nullptr;
    Pixmap* dialScratch = nullptr;
    int32_t longMarks[11] = {};
    int32_t shortMarks[10] = {};
    int32_t musicStep = 0;
    int32_t soundStep = 0;
    int32_t displayRealismStep = 0;
    int32_t soundRealismStep = 0;
    int32_t displayRealismChanged = 0;

private:
    int32_t* StepOf(int id);
    int StepCount(int id) const { return id <= 1 ? 11 : 10; }
    const int32_t* MarksOf(int count) const { return count == 11 ? longMarks : shortMarks; }
};
