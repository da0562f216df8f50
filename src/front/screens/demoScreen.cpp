/*
 * Plays a demo by putting a DemoState in the place of the current screen until it ends, then leads
 * to the title screen. RunDirectDemos repeats this with a new DemoScreen each time and ignores the
 * screen Run returns.
 */
#include "front/screens/demoScreen.h"

#include "front/screens/gameApp.h"
#include "match/playState.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/sound/song.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The demos VESKER_DEMO asks for; 0 when it asks for none.
int DemoCount() {
    const char* text = std::getenv("VESKER_DEMO");
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long count = std::strtol(text, &end, 10);
    // The number must fill the whole text: "5" gives 5, while "5x", "0" and "100" give 0.
    return end && *end == '\0' && count > 0 && count < 100 ? int(count) : 0;
}

} // namespace

int DemoScreen::Enter() {
    if (gDisplay)
        if (Pixmap* front = gDisplay->GetFrontRaster())
            front->FillRect(gDisplay->MakeColor(0, 0, 0), 0, 0, 0, 0);
    return 0;
}

int DemoScreen::Run() {
    // The old screen is kept because gCurrentScreen must not point at the demo once it is deleted.
    AppState* previous = gCurrentScreen;
    const bool fullScreen = gDisplay && gDisplay->IsFullScreen();
    if (fullScreen) gDisplay->HideCursor();
    auto* demo = new DemoState();
    gCurrentScreen = demo;
    demo->Enter();
    demo->Run();
    while (demo->Leave(0) != 0) {
    }
    delete demo;
    gGameMusic.activeCount = gGameMusic.trackCount;
    gCurrentScreen = previous;
    if (fullScreen && gDisplay) gDisplay->ShowCursor();
    return kScreenTitle;
}

int DirectDemoRequested() {
    return DemoCount() > 0 ? 1 : 0;
}

int RunDirectDemos() {
    const int count = DemoCount();
    for (int i = 0; i < count; ++i) {
        DemoScreen screen;
        screen.Enter();
        screen.Run();
        std::printf("vesker: demo %d of %d ended\n", i + 1, count);
        // Flushed so that each line appears as its demo ends, even when the output is a pipe.
        std::fflush(stdout);
    }
    return 0;
}
