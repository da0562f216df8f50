/*
 * Supplies the life cycle that picture screens inherit: Enter arms the time-out, binds input and
 * loads sounds, Run loops until something ends the screen, and Leave undoes the setup. Each pass
 * of Run goes through StartPass, which may end the loop, skip the pass or let it go on to input
 * and the deadline. The value Run returns comes from OnInput, OnTimeout, a posted command or -1
 * when message pumping stops. The constructor and destructor handle the cursor and the switch to
 * 2D output, outside Enter and Leave.
 */
#include "front/screens/screen.h"

#include "front/controlSets.h"
#include "front/screens/fontRef.h"
#include "front/screens/frontEndClock.h"
#include "front/screens/gameApp.h"
#include "front/sounder.h"
#include "match/playState.h"
#include "platform/core/clock.h"
#include "platform/display/acceleratedDisplay.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/font.h"
#include "platform/input/inputDevice.h"
#include "platform/input/rInput.h"
#include "platform/shell/main.h"
#include "platform/sound/devAudio.h"
#include "platform/sound/rAudio.h"
#include "platform/worldServices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool FullScreen() {
    return gDisplay && gDisplay->IsFullScreen();
}

bool DrawsOverRunningMatch() {
    return gDisplay && gDisplay->kind == kDisplayAccelerated && gInMatch && gRunState == 1;
}

// The input that ends a screen is its own. Its press is still queued when the screen leaves
// on the key message alone: the next screen would read it with its own bindings.
void UseUpInput() {
    gPendingKey = -1;
    if (gInputManager) gInputManager->DiscardQueued();
}

// With VESKER_SCREEN_LOG set, each screen says on stderr when its loop first takes input, so
// that a test driving the real window knows what its next key or click reaches.
bool ScreenLogging() {
    // The static is set on the first call, so a later change to the environment has no effect.
    static const bool logging = std::getenv("VESKER_SCREEN_LOG") != nullptr;
    return logging;
}

void NoteScreenTakesInput() {
    if (!ScreenLogging()) return;
    std::fprintf(stderr, "screen %d takes input\n", static_cast<int>(gScreenId));
    std::fflush(stderr);
}

// And how a screen of the plain loop ends: on its input or its time-out.
void NoteScreenEnds(const char* how) {
    if (!ScreenLogging()) return;
    std::fprintf(stderr, "screen %d ends on %s\n", static_cast<int>(gScreenId), how);
    std::fflush(stderr);
}

} // namespace

Screen::Screen() {
    if (DrawsOverRunningMatch()) {
        SwitchTo2DOutput();
        // Remembered so that the destructor switches back only what this object switched.
        switched2D_ = 1;
    }
    voice = nullptr;
    if (FullScreen()) gDisplay->ShowCursor();
}

Screen::~Screen() {
    if (FullScreen()) gDisplay->HideCursor();
    // The match state is tested again because the match may have stopped running during the
    // screen's life; in that case 3D output is not restored.
    if (switched2D_ && DrawsOverRunningMatch()) SwitchTo3DOutput();
}

void Screen::GetTitle(char* buffer) {
    buffer[0] = '\0';
}

void Screen::ArmTimeout() {
    const int seconds = GetTimeout();
    // Ticks run at 60 to the second: a 5 s time-out armed at tick 1200 gives 1500. The value
    // 0xFFFFFFFF stands for no deadline, and Run tests for it before comparing.
    deadline = seconds != 0 ? static_cast<uint32_t>(ElapsedTicks()) + 60u * seconds : 0xFFFFFFFFu;
}

int Screen::Enter() {
    ArmTimeout();
    if (WantsControls()) {
        BindControls();
        SetMouseAlwaysActive(1);
    }
    LoadSounds();
    return 0;
}

int Screen::PumpPass(int* result) {
    int exitCode = 0;
    if (!PumpMessages(&exitCode)) {
        *result = -1;
        return 1;
    }
    // Messages are still pumped during the pause, since one of them may have to end it; the call
    // stays here until the pause clears or pumping fails.
    while (gColourDepthPause) {
        if (!PumpMessages(&exitCode)) {
            *result = -1;
            return 1;
        }
    }
    if (gPostedCommand != 0) {
        *result = gPostedCommand;
        // Cleared as it is taken, so the next screen loop does not end on the same command.
        gPostedCommand = 0;
        return 1;
    }
    return 0;
}

void Screen::DrainHeldInput() {
    gPendingKey = -1;
    if (!gInputManager) return;
    // The limit of 10 reads keeps a control that stays held from blocking the loop here.
    for (int i = 0; i < 10; ++i)
        if (gInputManager->ReadControlWord() == 0) break;
}

Screen::PassStart Screen::StartPass(bool* first, int* result) {
    if (PumpPass(result)) return kPassEnd;
    if (*first) {
        DrainHeldInput();
        *first = false;
        NoteScreenTakesInput();
    }
    if (!gAppActive) {
        // The time-out is armed again on each background pass, so the player gets its full length
        // after coming back.
        ArmTimeout();
        return kPassSkip;
    }
    return kPassGoOn;
}

int Screen::Run() {
    bool first = true;
    uint32_t lastRead = 0;
    // FrontEndPass sits in the loop header so that a skipped pass, which uses continue, still runs
    // it.
    for (;; FrontEndPass()) {
        int result = 0;
        const PassStart start = StartPass(&first, &result);
        if (start == kPassEnd) return result;
        if (start == kPassSkip) continue;
        const uint32_t now = static_cast<uint32_t>(ElapsedTicks());
        // Controls are read at most every second tick: after a read at tick 100, tick 101 is
        // passed over and 102 reads again.
        if (now - lastRead > 1) {
            lastRead = now;
            if (gInputManager && gInputManager->ReadControlWord() != 0) {
                UseUpInput();
                NoteScreenEnds("its input");
                return OnInput();
            }
        }
        // A key can arrive as a message without showing up in the control word, so it is checked
        // apart, and on every pass that gets this far.
        if (gPendingKey != -1) {
            UseUpInput();
            NoteScreenEnds("its input");
            return OnInput();
        }
        if (deadline != 0xFFFFFFFFu && static_cast<uint32_t>(ElapsedTicks()) >= deadline) {
            NoteScreenEnds("its time-out");
            return OnTimeout();
        }
    }
}

int Screen::Leave(int) {
    // The order matters at the end: the click voice must finish or be stopped before UnloadSounds,
    // because it may still be playing one of those sounds.
    UnbindControls();
    FreeResources();
    if (voice && FrontEndFrameMs() > 0) {
        // A stepped run cannot look at the mixer's progress and repeat exactly: the click
        // is given its whole time.
        FrontEndSleep(2000);
        voice->Stop();
        voice = nullptr;
    }
    if (voice) {
        auto* sound = static_cast<SoundVoice*>(voice);
        const uint32_t start = ElapsedMilliseconds();
        while (!sound->IsFinished()) {
            UpdateSoundListener(nullptr);
            // Caps the wait at about 2 s, so a voice that never reports its end cannot hold up the
            // change of screen.
            if (ElapsedMilliseconds() - start > 2000) {
                voice->Stop();
                break;
            }
            FrontEndSleep(1);
        }
        voice = nullptr;
    }
    UnloadSounds();
    return 0;
}

void Screen::Draw(port::win32::HWND, const port::win32::RECT*) {
    // The default look, for screens without their own Draw: a grey fill with the title in the
    // top-left corner. A font that fails to load costs only the text.
    if (!gDisplay) return;
    FontRef font;
    font.Load("sb001", 0, 0);
    if (font.font) font.font->SetColor(0, 0, 0);
    Pixmap* front = gDisplay->GetFrontRaster();
    if (!front) return;
    front->FillRect(gDisplay->MakeColor(160, 160, 160), 0, 0, 0, 0);
    char title[256];
    GetTitle(title);
    if (font.font) font.font->DrawText(front, 0, 0, title);
    font.Release();
}

void Screen::BindControls() {
    BindAnyInput(gInputManager);
}

void Screen::UnbindControls() {
    if (gInputManager) gInputManager->ClearBindings();
}

void Screen::LoadSounds() {
    PreloadSounds(0);
}

void Screen::UnloadSounds() {
    ::UnloadSounds();
}
