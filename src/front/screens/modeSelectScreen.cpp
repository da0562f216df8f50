/*
 * Lets the player pick one of three game modes and then go on to level or cycle selection.
 * Pictures and movies belong to the shared front-end session, and Init has to finish before
 * DrawMode paints anything. Draw puts the mode windows into the background and leaves the rest to
 * MenuScreen; between repaints OnTick advances the animations and draws new frames straight to the
 * front raster. Activating a mode button leads to SelectMode, which closes the old window, opens
 * the new one and stores the mode, while inTransition holds the movie back.
 */
#include "front/screens/modeSelectScreen.h"

#include "front/screens/frontEndClock.h"
#include "front/screens/frontEndSession.h"
#include "front/screens/gameApp.h"
#include "front/screens/screenSounds.h"
#include "front/sounder.h"
#include "match/playState.h"
#include "platform/core/clock.h"
#include "platform/core/deterministicRandom.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/rleAnimation.h"
#include "platform/network/netSession.h"
#include "world/level.h"

const int32_t kModeButtonModes[3] = {2, 1, 0};
uint32_t gFlyingCheckTime = 0;

namespace {

const HotSpotDescriptor kModeButtons[5] = {
    {"", "start", "start_on", 548, 346, 4, 0, 0}, {"", "pits", "pits_on", 0, 355, 5, 0, 0},
    {"", "ball", "ball_on", 56, 187, 2, 1, 0},    {"", "war", "war_on", 232, 187, 0, 1, 0},
    {"", "race", "race_on", 409, 187, 1, 1, 0},
};

// In each row the id comes first, then the targets for left, right, up and down: from 4 at the
// right, left leads to 5 and up to 1.
const NavigationRow kModeRows[5] = {
    {4, 5, kNavStay, 1, kNavStay}, {5, kNavStay, 4, 2, kNavStay}, {2, 5, 0, kNavStay, 5},
    {0, 2, 1, kNavStay, 4},        {1, 0, 4, kNavStay, 4},
};

// Inverse of kModeButtonModes, so mode 0 gives id 2. A mode without a button gives id 0, which
// keeps the result valid as an index into the session's movies.
int ButtonOfMode(int mode) {
    for (int id = 0; id < 3; ++id)
        if (kModeButtonModes[id] == mode) return id;
    return 0;
}

void DrawWhole(Pixmap* picture, Pixmap* target, int x, int y) {
    if (picture && target) picture->CopyTo(target, x, y, 0, 0, 0, 0);
}

} // namespace

// When random is below now, the remainder is random itself: with now at 20000, a draw of 50
// (binary 110010) has bit 4 set and starts a flight, while 40 (101000) has neither bit.
int FlightStarts(uint32_t random, uint32_t now) {
    if (now == 0) return 0; // no modulo by zero
    return ((random % now) & 0x11u) != 0 ? 1 : 0;
}

void ModeSelectScreen::LoadSounds() {
    PreloadSounds(2);
}

void ModeSelectScreen::Init() {
    SetNavigationRows(kModeRows, 5);
    // DrawMode returns at once while this is 0, so no mode window is painted until the hot spots
    // and movieScratch are in place.
    screenReady = 0;
    selectedButton = ButtonOfMode(gGameMode);
    UsePalette(gModeSelectPalette);
    FrontEndSession* s = gFrontEndSession;
    if (s) background = s->modeBackground;
    if (gDisplay) colorKey = gDisplay->MakeColor(255, 0, 0);
    BuildHotSpots(kModeButtons, 5, 1, 0, 0);
    movieScratch = s ? s->modeMovieScratch : nullptr;
    const uint32_t now = ElapsedMilliseconds();
    if (s) {
        if (RleAnimation* movie = s->modeMovies[selectedButton].movie) movie->Start(now);
        for (ModeAnimation& a : s->modeAnimations)
            if (a.animation) a.animation->Start(now);
    }
    ambientVoice = nullptr;
    inTransition = 0;
    firstDraw = 1;
    screenReady = 1;
    gTeamPlay = 0;
}

// A selected window is put together in movieScratch, movie frame first and overlay on top, then
// copied to the target in one piece. An unselected one is just its hot spot's picture.
void ModeSelectScreen::DrawMode(Pixmap* target, int id, int selected) {
    if (!screenReady || id < 0 || id > 2 || !target) return;
    FrontEndSession* s = gFrontEndSession;
    if (selected) {
        if (!s || !movieScratch) return;
        const ModeMovie& m = s->modeMovies[id];
        if (m.movie) m.movie->Draw(movieScratch, 0, 0);
        DrawWhole(m.overlay, movieScratch, 0, 0);
        DrawWhole(movieScratch, target, m.x, m.y);
    } else if (hotSpots) {
        if (HotSpot* h = hotSpots->FindById(id)) h->Draw(target, 0, 0);
    }
}

void ModeSelectScreen::Draw(port::win32::HWND window, const port::win32::RECT* rect) {
    // The windows are painted into the background picture itself, so this has to come before the
    // base class draws.
    for (int id = 0; id < 3; ++id) DrawMode(background, id, id == selectedButton);
    MenuScreen::Draw(window, rect);
    if (firstDraw) {
        ambientVoice = StartLoopingScreenSound(13);
        firstDraw = 0;
    }
}

void ModeSelectScreen::DrawHotSpot(HotSpot* hotSpot, Pixmap* target) {
    if (hotSpot && hotSpot->id == selectedButton) return; // its window shows the movie
    MenuScreen::DrawHotSpot(hotSpot, target);
}

// Opening shows stepOne then stepTwo, closing the reverse, each laid over the movie's current
// frame.
void ModeSelectScreen::Transition(int id, bool opening) {
    FrontEndSession* s = gFrontEndSession;
    if (!s || id < 0 || id > 2 || !gDisplay) return;
    inTransition = 1;
    const ModeButton& b = s->modeButtons[id];
    const ModeMovie& m = s->modeMovies[id];
    Pixmap* frames[2] = {opening ? b.stepOne : b.stepTwo, opening ? b.stepTwo : b.stepOne};
    for (Pixmap* frame : frames) {
        const uint32_t start = ElapsedMilliseconds();
        if (movieScratch) {
            if (m.movie) m.movie->Draw(movieScratch, 0, 0);
            DrawWhole(frame, movieScratch, 0, 0);
            DrawWhole(movieScratch, gDisplay->GetFrontRaster(), m.x, m.y);
        }
        int ignored = 0;
        // Holds each step for at least 50 ms while OnTick keeps the flags and the flyer moving.
        while (ElapsedMilliseconds() - start < 50) {
            OnTick(&ignored);
            FrontEndSleep(1);
        }
    }
    inTransition = 0;
}

void ModeSelectScreen::OpenModeWindow(int id) {
    Transition(id, true);
}

void ModeSelectScreen::CloseModeWindow(int id) {
    Transition(id, false);
}

void ModeSelectScreen::SelectMode(int mode) {
    const int id = ButtonOfMode(mode);
    Pixmap* front = gDisplay ? gDisplay->GetFrontRaster() : nullptr;
    // Choosing the mode already selected skips the sound and the window changes but still stores
    // the mode and resets gBallVariant. Otherwise the new movie is started first, because the
    // opening steps already show it behind them.
    if (id != selectedButton) {
        PlayScreenSound(117);
        if (gFrontEndSession)
            if (RleAnimation* movie = gFrontEndSession->modeMovies[id].movie)
                movie->Start(ElapsedMilliseconds());
        const int old = selectedButton;
        CloseModeWindow(old);
        selectedButton = id; // the old button is drawn as a button from here on
        DrawMode(front, old, 0);
        OpenModeWindow(id);
        DrawMode(front, id, 1);
    }
    selectedButton = id;
    gGameMode = mode;
    gBallVariant = 0;
}

int ModeSelectScreen::ActivateHotSpot(HotSpot* hotSpot, int* result, int, int) {
    if (gDisplay) hotSpot->Blink(gDisplay->GetFrontRaster(), 1);
    // Mode buttons return 0 and stay on this screen; ids 4 and 5 return 1 with the next screen in
    // *result.
    switch (hotSpot->id) {
    case 0:
    case 1:
    case 2:
        SelectMode(kModeButtonModes[hotSpot->id]);
        return 0;
    case 4:
    case 5:
        RestartScreenVoice(&voice, 112);
        *result = hotSpot->id == 4 ? kScreenLevelSelect : kScreenCycleSelect;
        return 1;
    default:
        return 0;
    }
}

int ModeSelectScreen::OnTick(int*) {
    FrontEndSession* s = gFrontEndSession;
    if (!s || !gDisplay) return 0;
    const uint32_t now = ElapsedMilliseconds();
    // Restarts the animations once per entry; clearing the flag keeps later ticks from starting
    // them over.
    if (gMenuJustEntered) {
        if (RleAnimation* movie = s->modeMovies[selectedButton].movie) movie->Start(now);
        for (ModeAnimation& a : s->modeAnimations)
            if (a.animation) a.animation->Start(now);
        gMenuJustEntered = 0;
    }
    Pixmap* front = gDisplay->GetFrontRaster();
    RleAnimation* movie = s->modeMovies[selectedButton].movie;
    // Transition calls this method between its own steps, so the movie is neither advanced nor
    // drawn then; a redraw would cover the step picture.
    if (movie && !inTransition && movie->Update(now) == 2) DrawMode(front, selectedButton, 1);
    bool anyNew = false;
    // A status of 2 calls for a redraw and 1 means not running, so a missing animation keeps 1 and
    // never causes one.
    int status[3] = {1, 1, 1};
    for (int i = 0; i < 3; ++i) {
        if (!s->modeAnimations[i].animation) continue;
        status[i] = s->modeAnimations[i].animation->Update(now);
        if (status[i] == 2) anyNew = true;
    }
    RleAnimation* flyer = s->modeAnimations[0].animation;
    const bool flying = flyer && status[0] != 1;
    if (anyNew && s->stadiumScratch) {
        DrawWhole(s->stadiumBackground, s->stadiumScratch, 0, 0);
        if (flying) {
            // The mask goes onto the flyer's own frame before the flyer is drawn, so what the mask
            // covers hides the flyer there. The flags follow and end up in front of it.
            DrawWhole(s->stadiumMask, flyer->GetPixmap(), 0, 0);
            flyer->Draw(s->stadiumScratch, 0, 0);
        }
        for (int i = 1; i < 3; ++i)
            if (RleAnimation* flag = s->modeAnimations[i].animation)
                flag->Draw(s->stadiumScratch, s->modeAnimations[i].x, s->modeAnimations[i].y);
        DrawWhole(s->stadiumScratch, front, 0, 0);
    }
    // Draws for a flight only while none is under way and more than 10 seconds after the last
    // draw. The time is stored whether or not a flight starts, so a failed draw also waits.
    if (flyer && !flying && now - gFlyingCheckTime > 10000) {
        const uint32_t r = static_cast<uint32_t>(DeterministicRandom(0));
        if (FlightStarts(r, now)) {
            flyer->loopCount = 1;
            flyer->state = 0;
            flyer->Start(now);
            PlayScreenSound(51);
        }
        gFlyingCheckTime = now;
    }
    return 0;
}
