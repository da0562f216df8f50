#include "front/screens/demoScreen.h"

#include "front/screens/gameApp.h"
#include "match/playState.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/sound/song.h"

int DemoScreen::Enter() {
    if (gDisplay)
        if (Pixmap* front = gDisplay->GetFrontRaster())
            front->FillRect(gDisplay->MakeColor(0, 0, 0), 0, 0, 0, 0);
    return 0;
}

int DemoScreen::Run() {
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
