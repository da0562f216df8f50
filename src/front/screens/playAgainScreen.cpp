/*
 * Asks a yes or no question in a box over a fresh snapshot of the screen. Init takes the snapshot,
 * then places the two buttons relative to the centred box, and DrawOverlay puts the box at the
 * corner found by the same calculation. ActivateHotSpot stores the answer in gPlayAgain and copies
 * the snapshot back to the front raster.
 */
#include "front/screens/playAgainScreen.h"

#include "front/screens/frontEndPictures.h"
#include "front/screens/gameApp.h"
#include "front/screens/pauseMenuScreen.h"
#include "front/screens/screenSounds.h"
#include "match/frontServices.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"

namespace {

const HotSpotDescriptor kPlayAgainButtons[2] = {
    {"", "y_unlit", "y_lit", 12, 47, 0, 1, 0},
    {"", "no_unlit", "no_lit", 170, 47, 1, 1, 0},
};

const NavigationRow kPlayAgainRows[2] = {
    {0, 1, 1, 1, 1},
    {1, 0, 0, 0, 0},
};

} // namespace

int PlayAgainScreen::Enter() {
    // Only a button writes the answer: a chain that ends otherwise keeps the last one.
    return EnterWithoutClearing();
}

void PlayAgainScreen::Init() {
    SetNavigationRows(kPlayAgainRows, 2);
    if (!gDisplay) return;
    SnapshotScreen();
    // Borrowed from the global snapshot, so FreeResources clears this pointer and leaves the
    // release to ReleaseScreenSnapshot.
    background = gScreenSnapshot;
    questionBox = LoadSelfKeyedPicture(0, "playgain");
    if (questionBox) colorKey = questionBox->GetColorKey();
    int x0 = 0, y0 = 0;
    const int bw = background ? background->width : gDisplay->width;
    const int bh = background ? background->height : gDisplay->height;
    CentreMenuPicture(bw, bh, questionBox ? questionBox->width : 0,
                      questionBox ? questionBox->height : 0, &x0, &y0);
    BuildHotSpots(kPlayAgainButtons, 2, 1, x0, y0);
}

void PlayAgainScreen::DrawOverlay(Pixmap* target) {
    if (!questionBox || !target) return;
    int x = 0, y = 0;
    // The corner is computed again from the target's size, so the target must be as large as the
    // background used in Init, or the box and its buttons drift apart.
    CentreMenuPicture(target->width, target->height, questionBox->width, questionBox->height, &x,
                      &y);
    questionBox->CopyTo(target, x, y, 0, 0, 0, 0);
}

int PlayAgainScreen::ActivateHotSpot(HotSpot* hotSpot, int* result, int, int) {
    RestartScreenVoice(&voice, 112);
    if (hotSpot->id == 0) gPlayAgain = 1;
    if (hotSpot->id == 1) gPlayAgain = 0;
    if (gScreenSnapshot && gDisplay)
        gScreenSnapshot->CopyTo(gDisplay->GetFrontRaster(), 0, 0, 0, 0, 0, 0);
    *result = kResultDone;
    return 1;
}

void PlayAgainScreen::FreeResources() {
    MenuScreen::FreeResources();
    background = nullptr;
    ReleaseScreenSnapshot();
    delete questionBox;
    questionBox = nullptr;
}
