/*
 * Edits four settings on dials laid over a snapshot of the screen. Init copies the current
 * settings into step fields, and mouse and keys change only those fields, each change sliding the
 * pointer through SlidePointer. OK turns the steps back into settings, applies and saves them;
 * Cancel leaves without touching them. Both return to the pause menu. StepOf tells dials (ids 0 to
 * 3) from buttons, and the step count of an id selects its table of marks.
 */
#include "front/screens/optionsScreen.h"

#include "front/screens/frontEndClock.h"
#include "front/screens/gameApp.h"
#include "front/screens/pauseMenuScreen.h"
#include "front/screens/screenSounds.h"
#include "front/view/gameView.h"
#include "match/detailPresets.h"
#include "match/playState.h"
#include "platform/core/settings.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"
#include "platform/sound/devAudio.h"
#include "platform/sound/devMusic.h"
#include "world/frameLoop.h"

#include <cstring>

// Pointer offsets in pixels from the dial's left edge, one per step. DialStepAt needs them in
// ascending order.
const int32_t kLongDialMarks[11] = {1, 14, 28, 42, 56, 70, 83, 97, 111, 125, 142};
const int32_t kShortDialMarks[10] = {3, 18, 33, 48, 64, 80, 95, 112, 127, 144};

namespace {

const HotSpotDescriptor kOptionButtons[2] = {
    {"canceldn", "cancelup", "cancell", 42, 280, 5, 2, 1},
    {"okdown", "okup", "oklit", 145, 279, 4, 2, 1},
};

const NavigationRow kOptionRows[6] = {
    {0, kNavStay, kNavStay, 4, 1}, {1, kNavStay, kNavStay, 0, 2}, {2, kNavStay, kNavStay, 1, 3},
    {3, kNavStay, kNavStay, 2, 4}, {4, 5, kNavStay, 3, 0},        {5, kNavStay, 4, 3, 0},
};

// Top of each dial relative to the composed panel, indexed by hot spot id.
const int kDialY[4] = {46, 109, 172, 232};

// A step outside the table, such as a stored realism of 12, puts the pointer at offset 0 instead
// of reading past the end.
int MarkOf(const int32_t* marks, int count, int step) {
    return step >= 0 && step < count ? marks[step] : 0;
}

} // namespace

int VolumeToStep(float volume) {
    // The product has to be rounded to float before truncation. Step 7 is stored as a volume
    // slightly below 0.7; times 10 it rounds to 7.0 and gives 7 again, while a double product of
    // 6.9999999 would truncate to 6.
    const float product = volume * 10.0f;
    return static_cast<int>(product);
}

float StepToVolume(int step) {
    return static_cast<float>(step) * 0.1f;
}

// The first matching interval wins, so an offset equal to a mark belongs to the step below it: on
// the long dial 14 gives step 0 and 15 gives step 1. Offsets before the first mark give 0, those
// past the last mark the last step.
int DialStepAt(const int32_t* marks, int count, int dx) {
    for (int i = 0; i < count; ++i)
        if (marks[i] <= dx && (i == count - 1 || dx <= marks[i + 1])) return i;
    return 0;
}

int32_t* OptionsScreen::StepOf(int id) {
    switch (id) {
    case 0:
        return &musicStep;
    case 1:
        return &soundStep;
    case 2:
        return &displayRealismStep;
    case 3:
        return &soundRealismStep;
    default:
        return nullptr;
    }
}

void OptionsScreen::Init() {
    SetNavigationRows(kOptionRows, 6);
    UsePalette(gGamePalette);
    int x0 = 0, y0 = 0, w = 0, h = 0;
    background = ComposeOverSnapshot("options", &x0, &y0, &w, &h);
    BuildHotSpots(kOptionButtons, 2, 1, x0, y0);
    pointerPicture = LoadSelfKeyedPicture(1, "pointer");
    longDial = LoadFrontEndPicture(1, "dial11of", 0, 0, 0);
    longDialLit = LoadFrontEndPicture(1, "dial11on", 0, 0, 0);
    shortDial = LoadFrontEndPicture(1, "dial10of", 0, 0, 0);
    shortDialLit = LoadFrontEndPicture(1, "dial10on", 0, 0, 0);
    // The scratch has the long dial's size and serves the short dials too. Without it SlidePointer
    // skips the animation, though the steps still change.
    if (gDisplay && longDial && longDial->valid)
        dialScratch =
            gDisplay->CreatePixmap(longDial->width, longDial->height, 0, nullptr, 0, nullptr);
    for (int id = 0; id < 4; ++id) {
        const bool isLong = id <= 1;
        auto* dial = new HotSpot(x0 + 30, y0 + kDialY[id], id, isLong ? longDial : shortDial,
                                 nullptr, isLong ? longDialLit : shortDialLit, nullptr, 0, 0, 0);
        // Normally the dials join the list that holds the two buttons. If that list is empty, the
        // first valid dial becomes its head and the highlighted one; an invalid dial is deleted
        // because nothing else holds it.
        if (hotSpots) {
            hotSpots->Append(dial);
        } else if (dial->valid) {
            hotSpots = highlighted = dial;
            dial->highlighted = 1;
        } else {
            delete dial;
        }
    }
    std::memcpy(longMarks, kLongDialMarks, sizeof longMarks);
    std::memcpy(shortMarks, kShortDialMarks, sizeof shortMarks);
    // From here on the dials work on these copies, which is what lets Cancel drop every change.
    musicStep = VolumeToStep(gMusicVolumeSetting);
    soundStep = VolumeToStep(gSoundVolumeSetting);
    displayRealismStep = gDisplayRealism;
    soundRealismStep = gSoundRealism;
    displayRealismChanged = 0;
}

void OptionsScreen::Draw(port::win32::HWND window, const port::win32::RECT* rect) {
    MenuScreen::Draw(window, rect);
}

void OptionsScreen::DrawHotSpot(HotSpot* hotSpot, Pixmap* target) {
    if (!hotSpot) return;
    hotSpot->Draw(target, 0, 0);
    int32_t* step = StepOf(hotSpot->id);
    if (!step || !pointerPicture || !target) return;
    const int count = StepCount(hotSpot->id);
    const int mark = MarkOf(MarksOf(count), count, *step);
    pointerPicture->CopyTo(target, hotSpot->left + mark, hotSpot->top + 3, 0, 0, 0, 0);
}

// Moves the pointer one pixel per tick and returns only when it arrives: long dial step 2 to 3
// goes from 28 to 42 in 14 redraws. The caller stores the new step afterwards.
void OptionsScreen::SlidePointer(HotSpot* dial, Pixmap* target, int oldStep, int newStep,
                                 int count) {
    const int32_t* marks = MarksOf(count);
    int from = MarkOf(marks, count, oldStep);
    const int to = MarkOf(marks, count, newStep);
    if (from == to || !dialScratch || !target) return;
    const int direction = from < to ? 1 : -1;
    while (from != to) {
        FrontEndWaitTick();
        from += direction;
        // The negative offsets put the dial at the scratch's origin. Dial and pointer are joined
        // there, so the screen never shows the dial without its pointer.
        dial->Draw(dialScratch, -dial->left, -dial->top);
        if (pointerPicture) pointerPicture->CopyTo(dialScratch, from, 3, 0, 0, 0, 0);
        dialScratch->CopyTo(target, dial->left, dial->top, 0, 0, 0, 0);
    }
}

int OptionsScreen::ActivateHotSpot(HotSpot* hotSpot, int* result, int x, int) {
    RestartScreenVoice(&voice, 112);
    Pixmap* front = gDisplay ? gDisplay->GetFrontRaster() : nullptr;
    const int dx = x - hotSpot->left;
    if (int32_t* step = StepOf(hotSpot->id)) {
        // A position left of the dial changes nothing. OnCommand passes x as 0, so activating a
        // dial from there ends here when the dial's left edge is right of 0.
        if (dx < 0) return 0;
        const int count = StepCount(hotSpot->id);
        const int newStep = DialStepAt(MarksOf(count), count, dx);
        SlidePointer(hotSpot, front, *step, newStep, count);
        // Has to compare before the step is overwritten. The flag stays set even if the dial is
        // later moved back.
        if (hotSpot->id == 2 && newStep != *step) displayRealismChanged = 1;
        *step = newStep;
        return 0;
    }
    switch (hotSpot->id) {
    case 4: {
        hotSpot->Blink(front, 1);
        gMusicVolumeSetting = StepToVolume(musicStep);
        gSoundVolumeSetting = StepToVolume(soundStep);
        gDisplayRealism = displayRealismStep;
        gSoundRealism = soundRealismStep;
        gMusicVolume = gMusicVolumeSetting;
        CdSetVolume(1.0f);
        gSoundVolume = gSoundVolumeSetting;
        SetSoundRealism(gSoundRealism);
        if (displayRealismChanged) {
            // Read before SetDetailLevel so the test below can tell whether the call changed it.
            // The warning appears only in a match whose model detail was 0 and is now different.
            const int detailBefore = gModelDetail;
            SetDetailLevel(gDisplayRealism);
            if (gInMatch && detailBefore == 0 && gModelDetail != detailBefore)
                ReportError(0, "Internal error",
                            "Warning: Display Realism change may not be complete unless you "
                            "restart game.\n");
        }
        // Comes last, once all four settings hold their new values.
        SaveSettings();
        *result = kScreenPauseMenu;
        return 1;
    }
    case 5:
        hotSpot->Blink(front, 1);
        *result = kScreenPauseMenu;
        return 1;
    default:
        return 0;
    }
}

int OptionsScreen::OnCommand(uint32_t command, int* result) {
    *result = 0;
    if (command == kMenuActivate || command == kMenuClick) {
        if (highlighted && ActivateHotSpot(highlighted, result, 0, 0) == 1) return 1;
        return 0;
    }
    if (command == kMenuPause) {
        // An id already recorded is kept, so only the first screen to ask for the pause menu is
        // stored.
        if (gReturnScreenId <= 0) gReturnScreenId = gScreenId;
        *result = kScreenPauseMenu;
        return 1;
    }
    const bool leftKey = command == kMenuStickLeft || command == kMenuArrowLeft;
    const bool rightKey = command == kMenuStickRight || command == kMenuArrowRight;
    // The range tests rely on each group of four direction commands having consecutive values,
    // from left to down.
    const bool navigation = (command >= kMenuStickLeft && command <= kMenuStickDown) ||
                            (command >= kMenuArrowLeft && command <= kMenuArrowDown);
    if (!navigation) return 0;
    HotSpot* before = highlighted;
    // The highlight moves first, and the code below works on whatever is highlighted afterwards.
    // Dial rows name no target for left and right, which leaves those two keys free to turn the
    // dial.
    if (HotSpot* target = FindNavigationTarget(command)) Highlight(target);
    *result = 0;
    if (!leftKey && !rightKey) return 0;
    (void)before;
    HotSpot* dial = highlighted;
    int32_t* step = dial ? StepOf(dial->id) : nullptr;
    if (!step) return 0;
    const int count = StepCount(dial->id);
    const int newStep = *step + (leftKey ? -1 : 1);
    // The dial stops at its ends instead of wrapping, and a refused move does not mark display
    // realism as changed.
    if (newStep < 0 || newStep >= count) return 0;
    if (dial->id == 2) displayRealismChanged = 1;
    SlidePointer(dial, gDisplay ? gDisplay->GetFrontRaster() : nullptr, *step, newStep, count);
    *step = newStep;
    return 0;
}

int OptionsScreen::OnTick(int*) {
    // In network play the due ticks are still run while this menu is open.
    if (gNetworkPlay) RunDueTicks();
    return 0;
}

void OptionsScreen::FreeResources() {
    MenuScreen::FreeResources();
    // The base class releases its part first, then the pictures loaded or composed by Init go.
    // Nulling each pointer means a repeated call finds nothing to delete here.
    for (Pixmap** p : {&pointerPicture, &longDial, &longDialLit, &shortDial, &shortDialLit,
                       &dialScratch, &background}) {
        delete *p;
        *p = nullptr;
    }
}
