/*
 * Plays two animations in turn over the victory background and then returns to the title. OnTick
 * is a small state machine driven by started, holding and finished, and markTime is the start of
 * whichever wait is running. The course is a 3 s pause, the first animation, a 5 s hold, the
 * second animation and a last wait of 10 s. Init sets ready last, so a failed load makes the first
 * OnTick leave at once.
 */
#include "front/screens/victoryScreen.h"

#include "front/screens/frontEndSession.h"
#include "front/screens/gameApp.h"
#include "front/screens/screenSounds.h"
#include "front/sounder.h"
#include "match/playState.h"
#include "platform/core/clock.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/rleAnimation.h"
#include "platform/sound/rAudio.h"

const VictoryAnimationRow kVictoryAnimations[6] = {
    {"vrider", 15, 1, 0, 253}, {"vball", 15, 1, 185, 0},  {"vrider", 15, 1, 0, 253},
    {"vrace", 15, 1, 160, 0},  {"vrider", 15, 1, 0, 253}, {"vwar", 15, 1, 185, 0},
};

void VictoryScreen::LoadSounds() {
    PreloadSounds(6);
}

void VictoryScreen::Init() {
    ready = 0;
    // Keeps the mode in 0 to 2; a game mode of 3 or -1 falls back to 0.
    mode = gGameMode >= 0 && gGameMode <= 2 ? gGameMode : 0;
    UsePalette(gVictoryPalette);
    background = LoadFrontEndPicture(0, "vbackgnd", 0, 0, 0);
    const uint32_t now = ElapsedMilliseconds();
    for (int i = 0; i < 2; ++i) {
        const VictoryAnimationRow& row = Row(i);
        animations[i] = LoadFrontEndAnimation(row.name, 0);
        // Leaves before the sound starts and the cursor is hidden, so a failed load has neither to
        // undo.
        if (!animations[i]) return;
        animations[i]->interval = 1000 / row.framesPerSecond;
        animations[i]->Start(now);
        animations[i]->loopCount = row.passes;
        animations[i]->state = row.passes != 0 ? 0 : 1;
    }
    animationIndex = 0;
    playingAnimation = animations[0];
    markTime = ElapsedMilliseconds();
    started = finished = holding = 0;
    showVoice = nullptr;
    StartLoopingScreenSound(13);
    if (gDisplay && gDisplay->IsFullScreen()) {
        gDisplay->HideCursor();
        // Remembered so that FreeResources shows the cursor again only if this screen hid it.
        hidCursor_ = 1;
    }
    ready = 1;
}

int VictoryScreen::OnTick(int* result) {
    if (!ready) {
        *result = kScreenTitle;
        return 1;
    }
    const uint32_t now = ElapsedMilliseconds();
    if (!started) {
        if (now - markTime <= 3000) return 0;
        playingAnimation->Start(now);
        started = 1;
        showVoice = StartLoopingScreenSound(18);
    } else if (finished) {
        if (now - markTime > 10000) {
            *result = kScreenTitle;
            return 1;
        }
        return 0;
    }
    Pixmap* front = gDisplay ? gDisplay->GetFrontRaster() : nullptr;
    const int status = playingAnimation->Update(now);
    if (status == 2) {
        playingAnimation->Draw(front, Row(animationIndex).x, Row(animationIndex).y);
        return 0;
    }
    if (status != 1) return 0;
    // The end of the first animation sets markTime and starts the hold. Marked at 8000, it still
    // holds at 13000 and is released at 13001; the same pass then falls through and starts the
    // second animation.
    if (holding) {
        if (now - markTime > 5000) holding = 0;
    } else if (animationIndex == 0) {
        playingAnimation->Draw(front, Row(0).x, Row(0).y);
        markTime = now;
        holding = 1;
        PlayScreenSound(12);
    }
    if (holding) return 0;
    playingAnimation->Draw(front, Row(animationIndex).x, Row(animationIndex).y);
    ++animationIndex;
    if (animationIndex == 2) {
        // Steps back to the last valid index, since 2 is past the end of the two-entry array.
        animationIndex = 1;
        if (showVoice) {
            showVoice->Stop();
            showVoice = nullptr;
        }
        PlayScreenSound(32);
        PlayScreenSound(12);
        // Starts the final wait, which the finished branch above measures.
        markTime = now;
        finished = 1;
        return 0;
    }
    playingAnimation = animations[animationIndex];
    playingAnimation->Start(now);
    return 0;
}

void VictoryScreen::Draw(port::win32::HWND, const port::win32::RECT*) {
    Pixmap* target = DrawBackground();
    if (!target) return;
    // A repaint restores just the first animation; frames of the second come from OnTick.
    if (started && animations[0]) animations[0]->Draw(target, Row(0).x, Row(0).y);
    gDisplay->Present();
}

void VictoryScreen::FreeResources() {
    MenuScreen::FreeResources();
    for (RleAnimation*& a : animations) {
        delete a;
        a = nullptr;
    }
    // Aliases an entry of animations that was just deleted, so clearing it is enough.
    playingAnimation = nullptr;
    delete background;
    background = nullptr;
    if (hidCursor_ && gDisplay && gDisplay->IsFullScreen()) gDisplay->ShowCursor();
    hidCursor_ = 0;
}
