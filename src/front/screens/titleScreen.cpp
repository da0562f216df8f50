/*
 * Runs the main menu with a five-step intro playing over it. Init loads all the movies and sets
 * introReady last; OnTick then waits a second, plays the steps in order and ends through OnTimeout
 * after the last one. Draw rebuilds the picture from introStep and introStarted, so a repaint in
 * mid-intro keeps what has already been played. The buttons work all the while and can end the
 * screen at any step.
 */
#include "front/screens/titleScreen.h"

#include "front/screens/frontEndPictures.h"
#include "front/screens/frontEndSession.h"
#include "front/screens/gameApp.h"
#include "front/screens/screenSounds.h"
#include "front/sounder.h"
#include "platform/core/clock.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/rleAnimation.h"
#include "platform/network/netSession.h"
#include "platform/sound/rAudio.h"
#include "platform/sound/song.h"

// Each row gives the movie, frames per second, number of plays, x, y and sound. The last two rows
// share the corner 186, 124, so the fifth movie takes over exactly where the fourth stood.
const TitleIntroStep kTitleIntroSteps[kTitleIntroStepCount] = {
    {"rocket", 15, 1, 0, 41, 1},         {"vesker", 15, 1, 104, 360, 101},
    {"explosio", 15, 1, 113, 76, 32},    {"flame", 15, 4, 186, 124, 18},
    {"flamelen", 15, 20, 186, 124, 119},
};

namespace {

const HotSpotDescriptor kTitleButtons[3] = {
    {"single1", "single0", "singleh", 160, 450, 0, 0, 0},
    {"multi1", "multi0", "multih", 273, 450, 1, 0, 0},
    {"quit1", "quit0", "quith", 387, 450, 2, 0, 0},
};

const NavigationRow kTitleRows[3] = {
    {0, 2, 1, 2, 1},
    {1, 0, 2, 0, 2},
    {2, 1, 0, 1, 0},
};

} // namespace

void TitleScreen::LoadSounds() {
    PreloadSounds(1);
}

void TitleScreen::Init() {
    SetNavigationRows(kTitleRows, 3);
    // Stays 0 if a movie fails to load and Init returns early; the first OnTick then leaves for
    // rider selection.
    introReady = 0;
    UsePalette(gTitlePalette);
    background = LoadFrontEndPicture(0, "title4bk", 0, 0, 0);
    BuildHotSpots(kTitleButtons, 3, 1, 0, 0);
    const uint32_t now = ElapsedMilliseconds();
    for (int i = 0; i < kTitleIntroStepCount; ++i) {
        const TitleIntroStep& step = kTitleIntroSteps[i];
        RleAnimation* movie = LoadFrontEndAnimation(step.movie, 0);
        if (!movie) return; // no intro, no still, no title music
        introMovies[i] = movie;
        // Milliseconds per frame, rounded down: 1000 / 15 = 66.
        movie->interval = 1000 / step.framesPerSecond;
        movie->Start(now);
        movie->loopCount = step.plays;
        movie->state = step.plays == 0 ? 1 : 0;
    }
    introStep = 0;
    currentMovie = introMovies[0];
    introTime = ElapsedMilliseconds();
    explosionStill = LoadFrontEndPicture(0, "exp004", 0, 1, 0);
    // An invalid still is dropped here, so later code needs to test only for null.
    if (explosionStill && !explosionStill->valid) {
        delete explosionStill;
        explosionStill = nullptr;
    }
    explosionVoice = nullptr;
    introStarted = 0;
    introReady = 1;
    gTitleMusic.PlayUnlessCurrent();
}

int TitleScreen::OnTick(int* result) {
    if (!introReady) {
        *result = kScreenRiderSelect;
        return 1;
    }
    const uint32_t now = ElapsedMilliseconds();
    if (!introStarted) {
        if (now - introTime <= 1000) return 0;
        // Started again from now, because the start in Init lies more than a second back.
        currentMovie->Start(now);
        introStarted = 1;
        PlayScreenSound(kTitleIntroSteps[0].sound);
    }
    if (!gDisplay || !currentMovie) return 0;
    Pixmap* front = gDisplay->GetFrontRaster();
    const int status = currentMovie->Update(ElapsedMilliseconds());
    // Both values bring a frame to draw, but only 1 marks the end of the movie and moves the intro
    // on.
    if (status != 1 && status != 2) return 0;
    const TitleIntroStep& step = kTitleIntroSteps[introStep];
    if (introStep == 1) {
        // This movie overlaps the buttons: composed in the draw raster, then the band from
        // its top edge down goes to the screen.
        Pixmap* draw = gDisplay->GetDrawRaster();
        if (draw && front) {
            currentMovie->Draw(draw, step.x, step.y);
            // Buttons are redrawn after the movie frame so that they stay on top of it.
            for (HotSpot* h = hotSpots; h; h = h->next) DrawHotSpot(h, draw);
            // With a 480-line raster and y = 360, this copies the bottom 120 lines.
            draw->CopyTo(front, 0, step.y, 0, step.y, draw->width, draw->height - step.y);
        }
    } else if (front) {
        currentMovie->Draw(front, step.x, step.y);
    }
    if (status != 1) return 0;
    ++introStep;
    if (introStep == kTitleIntroStepCount) {
        *result = OnTimeout();
        return 1;
    }
    currentMovie = introMovies[introStep];
    currentMovie->Start(ElapsedMilliseconds());
    // Step 3 differs from the rest: its sound loops, with the voice kept, and the explosion still
    // is put in the place of the finished movie.
    switch (introStep) {
    case 3:
        explosionVoice = StartLoopingScreenSound(kTitleIntroSteps[3].sound);
        if (explosionStill && front) explosionStill->StretchTo(front, 113, 76, 0, 0, 0, 0, 0, 0);
        break;
    default:
        PlayScreenSound(kTitleIntroSteps[introStep].sound);
        break;
    }
    return 0;
}

void TitleScreen::Draw(port::win32::HWND, const port::win32::RECT*) {
    Pixmap* target = DrawBackground();
    if (!target) return;
    if (introStarted) {
        // Draws the steps already finished, plus the first one even while it plays. With introStep
        // at 3 it draws 0, 1 and 2, and the running movie 3 appears with its next frame from
        // OnTick.
        for (int i = 0; i < introStep || i == 0; ++i) {
            if (i >= kTitleIntroStepCount) break;
            const TitleIntroStep& step = kTitleIntroSteps[i];
            if (i == 2 && explosionStill)
                explosionStill->CopyTo(target, 113, 76, 0, 0, 0, 0);
            else if (introMovies[i])
                introMovies[i]->Draw(target, step.x, step.y);
        }
    }
    for (HotSpot* h = hotSpots; h; h = h->next) DrawHotSpot(h, target);
    gDisplay->Present();
}

int TitleScreen::ActivateHotSpot(HotSpot* hotSpot, int* result, int, int) {
    if (gDisplay) hotSpot->Blink(gDisplay->GetFrontRaster(), 1);
    RestartScreenVoice(&voice, 112);
    switch (hotSpot->id) {
    case 0:
        *result = kScreenRiderSelect;
        return 1;
    case 1:
        PauseLoopingVoices(AsVoice(gActiveVoices.head));
        *result = NetRunLobby() == 1 ? kResultLaunchGame : kScreenTitle;
        return 1;
    case 2:
        *result = kResultQuit;
        return 1;
    default:
        return 0;
    }
}

void TitleScreen::FreeResources() {
    MenuScreen::FreeResources();
    // The loop variable is a reference, so the array entry itself is cleared after the delete.
    for (RleAnimation*& movie : introMovies) {
        delete movie;
        movie = nullptr;
    }
    // Pointed into introMovies, so it is cleared and not deleted.
    currentMovie = nullptr;
    delete explosionStill;
    explosionStill = nullptr;
    delete background;
    background = nullptr;
}
