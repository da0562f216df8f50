/*
 * Lays a menu over the saved last frame and turns a pressed button into a result code. Init
 * composes the background, loads one set of button pictures shared by four hot spots, and places
 * them from the corner that ComposeOverSnapshot reports. ActivateHotSpot switches on the ids given
 * there, and its quit branch also winds up a network match. FreeResources deletes the background
 * and the shared pictures, which belong to this screen.
 */
#include "front/screens/pauseMenuScreen.h"

#include "front/screens/frontEndPictures.h"
#include "front/screens/gameApp.h"
#include "front/screens/screenSounds.h"
#include "front/view/gameView.h"
#include "match/matchResults.h"
#include "match/playState.h"
#include "match/referee.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/network/netSession.h"
#include "platform/sound/song.h"
#include "world/frameLoop.h"

#include <memory>

// Each half is rounded down by itself: a 301 by 200 picture on a 640 by 480 display gets x = 320 -
// 150 = 170 and y = 190 - 100 = 90.
void CentreMenuPicture(int displayWidth, int displayHeight, int width, int height, int* x, int* y) {
    *x = displayWidth / 2 - width / 2;
    *y = (displayHeight - 100) / 2 - height / 2;
}

// The caller owns the returned raster, which is null without a display or when it cannot be
// created. The corner is worked out before that second check, so buttons can still be placed. With
// no usable picture the size stays 0 and the corner is the centre point itself.
Pixmap* ComposeOverSnapshot(const char* pictureName, int* x0, int* y0, int* width, int* height) {
    *x0 = *y0 = *width = *height = 0;
    if (!gDisplay) return nullptr;
    Pixmap* composed =
        gDisplay->CreatePixmap(gDisplay->width, gDisplay->height, 0, nullptr, 0, nullptr);
    std::unique_ptr<Pixmap> picture(
        gDisplay->LoadPixmap(GetFrontEndFilePath(0, pictureName), 0, 0));
    if (picture && picture->valid) {
        *width = picture->width;
        *height = picture->height;
    }
    CentreMenuPicture(gDisplay->width, gDisplay->height, *width, *height, x0, y0);
    if (!composed) return nullptr;
    if (gScreenSnapshot)
        gScreenSnapshot->CopyTo(composed, 0, 0, 0, 0, 0, 0);
    else
        composed->FillRect(gDisplay->MakeColor(0, 0, 0), 0, 0, 0, 0);
    if (picture) picture->CopyTo(composed, *x0, *y0, 0, 0, 0, 0);
    return composed;
}

void PauseMenuScreen::Init() {
    UsePalette(gGamePalette);
    int x0 = 0, y0 = 0, w = 0, h = 0;
    background = ComposeOverSnapshot("optsel", &x0, &y0, &w, &h);
    if (gInMatch && background && gDisplay) {
        std::unique_ptr<Pixmap> abort(gDisplay->LoadPixmap(GetFrontEndFilePath(0, "abort"), 0, 0));
        if (abort) abort->CopyTo(background, x0, y0, 0, 0, 0, 0);
    }
    buttonDown = LoadSelfKeyedPicture(1, "Grybutdn");
    const uint32_t key = buttonDown ? buttonDown->GetPixel(0, 0) : 0;
    buttonUp = LoadFrontEndPicture(1, "Grybutup", 1, 0, key);
    buttonLit = LoadFrontEndPicture(1, "Grybutl", 1, 0, key);
    struct Place {
        int id;
        int y;
    };
    // From top to bottom the ids run 0, 2, 1, 3, so the second button is quit, not options.
    const Place places[4] = {{0, 29}, {2, 90}, {1, 150}, {3, 210}};
    for (const Place& p : places) {
        auto* button = new HotSpot(x0 + 124, y0 + p.y, p.id, buttonUp, buttonDown, buttonLit,
                                   nullptr, 0, 0, 0);
        // The first valid button becomes the list head and starts highlighted; an invalid one met
        // before that is deleted, since no list holds it yet.
        if (!hotSpots) {
            if (!button->valid) {
                delete button;
                continue;
            }
            hotSpots = button;
            highlighted = button;
            button->highlighted = 1;
        } else {
            hotSpots->Append(button);
        }
    }
}

int PauseMenuScreen::OnTick(int*) {
    // A network match goes on behind the menu, so its due ticks are run from here.
    if (gNetworkPlay) RunDueTicks();
    return 0;
}

int PauseMenuScreen::ActivateHotSpot(HotSpot* hotSpot, int* result, int, int) {
    RestartScreenVoice(&voice, 112);
    if (gDisplay) hotSpot->Blink(gDisplay->GetFrontRaster(), 1);
    switch (hotSpot->id) {
    case 0:
        *result = kResultBack;
        return 1;
    case 1:
        *result = kScreenOptions;
        return 1;
    case 3:
        *result = kScreenControls;
        return 1;
    case 2:
        gReturnScreenId = 0;
        if (!gInMatch) {
            *result = kResultQuit;
            StopMusic();
        } else if (!gNetworkPlay) {
            *result = kResultNewSession;
        } else {
            // Results or scores are handled while the session is still open; NetCloseSession comes
            // last.
            if (gGameMode == 1)
                ShowMatchResults();
            else
                RecordFinalScores();
            StartEndOfMatchReplay();
            NetCloseSession();
            *result = kResultDone;
        }
        if (gScreenSnapshot && gDisplay)
            gScreenSnapshot->CopyTo(gDisplay->GetFrontRaster(), 0, 0, 0, 0, 0, 0);
        return 1;
    default:
        return 0;
    }
}

void PauseMenuScreen::FreeResources() {
    MenuScreen::FreeResources();
    delete buttonDown;
    delete buttonUp;
    delete buttonLit;
    buttonDown = buttonUp = buttonLit = nullptr;
    delete background;
    background = nullptr;
}
