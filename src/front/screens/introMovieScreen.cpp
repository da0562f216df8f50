/*
 * Waits until the game window is active, then blacks out the front raster, plays the opening movie
 * and returns the OnTimeout value as the next step. If the message pump reports an end first, its
 * command becomes the result and the movie is skipped. In full screen the cursor is hidden for the
 * whole run and shown again on either way out.
 */
#include "front/screens/introMovieScreen.h"

#include "front/screens/frontEndClock.h"
#include "front/screens/gameApp.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/shell/main.h"
#include "platform/sound/movie.h"
#include "port/win32/window.h"

int IntroMovieScreen::Run() {
    const bool fullScreen = gDisplay && gDisplay->IsFullScreen();
    if (fullScreen) gDisplay->HideCursor();
    int result = 0;
    bool ended = false;
    // Until the game window is active, then once more.
    for (bool waiting = true; !ended;) {
        int32_t command = 0;
        if (!PumpScreenMessages(&command)) {
            result = command;
            ended = true;
            break;
        }
        if (!waiting) break;
        if (gAppActive)
            waiting = false;
        else
            FrontEndPass();
    }
    if (!ended) {
        if (gDisplay)
            if (Pixmap* front = gDisplay->GetFrontRaster())
                front->FillRect(gDisplay->MakeColor(0, 0, 0), 0, 0, 0, 0);
        if (!fullScreen) port::win32::SetForegroundWindow(gMainWindow);
        PlayMovie("Splshdwn.avi");
        result = OnTimeout();
    }
    if (fullScreen && gDisplay) gDisplay->ShowCursor();
    return result;
}
