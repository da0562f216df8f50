/*
 * Steps through the unlocked cycles while the current one's animation runs, until either half of a
 * sign is chosen. Init settles cycleIndex and unlockMask and takes the matching animation from
 * gFrontEndSession; OnTick then advances it and paints it straight on the front raster. Activating
 * a hot spot either moves to another cycle or ends the screen with the next screen in result, and
 * both paths copy cycleIndex to gCycleType.
 */
#include "front/screens/cycleSelectScreen.h"

#include "front/screens/frontEndSession.h"
#include "front/screens/gameApp.h"
#include "front/screens/screenSounds.h"
#include "front/sounder.h"
#include "match/detailPresets.h"
#include "match/matchResults.h"
#include "match/playState.h"
#include "platform/core/clock.h"
#include "platform/core/settings.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/rleAnimation.h"

namespace {

// The entries with ids 2 and 3 share the corner 533, 108, so their pictures overlap and the one
// drawn last wins; DrawOverlay relies on this.
const HotSpotDescriptor kCycleButtons[3] = {
    {"", "arenamk", "", 533, 108, 2, 2, 0},
    {"", "loungemk", "", 533, 108, 3, 2, 0},
    {"", "bpmask", "", 57, 240, 0, 2, 0},
};

const NavigationRow kCycleRows[3] = {
    {2, 0, kNavStay, kNavStay, 3},
    {3, 0, kNavStay, 2, 0},
    {0, kNavStay, 2, 3, kNavStay},
};

void DrawWhole(Pixmap* picture, Pixmap* target, int x, int y) {
    if (picture && target) picture->CopyTo(target, x, y, 0, 0, 0, 0);
}

} // namespace

// Counts down, wrapping to 9, until it meets a set bit of unlockMask or start again. With mask 17
// (cycles 0 and 4), start 4 gives 0, and start 0 passes 9 to 5 and gives 4. start must be 0 to 9:
// from outside, the loop cannot come back to it and would need a set bit to end.
int PreviousSelectableCycle(int start, uint32_t unlockMask) {
    int i = start;
    do {
        i = i > 0 ? i - 1 : 9;
    } while (i != start && !(i >= 0 && i < 32 && (unlockMask >> i) & 1u));
    return i;
}

int ValidCycleIndex(int index) {
    return index < 0 || index > 9 || index == 7 ? 0 : index;
}

void CycleSelectScreen::LoadSounds() {
    PreloadSounds(5);
}

void CycleSelectScreen::Init() {
    SetNavigationRows(kCycleRows, 3);
    UsePalette(gCycleSelectPalette);
    if (gFrontEndSession) background = gFrontEndSession->cycleBackground;
    if (gDisplay) colorKey = gDisplay->MakeColor(255, 0, 0);
    BuildHotSpots(kCycleButtons, 3, 1, 0, 0);
    cycleIndex = ValidCycleIndex(gCycleType);
    unlockMask = ReadCycleUnlockMask();
    // A locked cycle gives way to the nearest unlocked one below it: index 5 with mask 3 becomes
    // 1. gCycleType keeps its old value until a hot spot is activated.
    if (!((unlockMask >> cycleIndex) & 1u))
        cycleIndex = PreviousSelectableCycle(cycleIndex, unlockMask);
    currentAnimation = gFrontEndSession ? gFrontEndSession->cycleAnimations[cycleIndex] : nullptr;
    if (currentAnimation) currentAnimation->Start(ElapsedMilliseconds());
    firstDraw = 1;
    openingVoice = nullptr;
}

int CycleSelectScreen::OnTick(int*) {
    if (gMenuJustEntered) {
        if (currentAnimation) currentAnimation->Start(ElapsedMilliseconds());
        gMenuJustEntered = 0;
    }
    // Only a return of 2 from Update leads to painting; on other ticks the front raster is left as
    // it is.
    if (currentAnimation && currentAnimation->Update(ElapsedMilliseconds()) == 2 && gDisplay)
        currentAnimation->Draw(gDisplay->GetFrontRaster(), 300, 23);
    return 0;
}

void CycleSelectScreen::DrawHotSpot(HotSpot* hotSpot, Pixmap* target) {
    FrontEndSession* s = gFrontEndSession;
    if (!hotSpot || !s) {
        MenuScreen::DrawHotSpot(hotSpot, target);
        return;
    }
    switch (hotSpot->id) {
    case 0: {
        const CycleButton& button = s->cycleButtons[ValidCycleIndex(cycleIndex)];
        if (hotSpot->highlighted) {
            DrawWhole(button.lit, target, hotSpot->left, hotSpot->top);
            DrawWhole(s->lampGlow, target, 59, 7);
        } else {
            DrawWhole(button.normal, target, hotSpot->left, hotSpot->top);
            DrawWhole(s->lampBackground, target, 59, 7);
        }
        break;
    }
    case 2:
        DrawWhole(hotSpot->highlighted ? s->signArena : s->signPlain, target, hotSpot->left,
                  hotSpot->top);
        break;
    case 3:
        DrawWhole(hotSpot->highlighted ? s->signLounge : s->signPlain, target, hotSpot->left,
                  hotSpot->top);
        break;
    default:
        MenuScreen::DrawHotSpot(hotSpot, target);
        break;
    }
}

void CycleSelectScreen::DrawOverlay(Pixmap* target) {
    // The lit half of the sign goes on top of the other one, on the picture being drawn: a
    // full repaint presents its target, which would cover anything drawn on the screen before.
    if (highlighted && target) DrawHotSpot(highlighted, target);
}

void CycleSelectScreen::Draw(port::win32::HWND window, const port::win32::RECT* rect) {
    MenuScreen::Draw(window, rect);
    if (firstDraw) {
        openingVoice = StartLoopingScreenSound(115);
        firstDraw = 0;
    }
}

int CycleSelectScreen::ActivateHotSpot(HotSpot* hotSpot, int* result, int, int) {
    switch (hotSpot->id) {
    case 0: {
        PlayScreenSound(113);
        cycleIndex = ValidCycleIndex(PreviousSelectableCycle(cycleIndex, unlockMask));
        gCycleType = cycleIndex;
        currentAnimation =
            gFrontEndSession ? gFrontEndSession->cycleAnimations[cycleIndex] : nullptr;
        if (currentAnimation) {
            currentAnimation->Start(ElapsedMilliseconds());
            // Repainting the button is enough here because OnTick paints the restarted animation;
            // with no animation the whole screen is drawn again instead.
            if (gDisplay) DrawHotSpot(hotSpot, gDisplay->GetFrontRaster());
        } else {
            Draw(nullptr, nullptr);
        }
        return 0;
    }
    case 2:
    case 3:
        RestartScreenVoice(&voice, 112);
        cycleIndex = ValidCycleIndex(cycleIndex);
        gCycleType = cycleIndex;
        *result = hotSpot->id == 2 ? kScreenModeSelect : kScreenRiderSelect;
        // Settings are saved only on the way to the mode selection, when gCycleType is already
        // set.
        if (hotSpot->id == 2) SavePlayerSettings();
        return 1;
    default:
        return 0;
    }
}
