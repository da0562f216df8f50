/*
 * Shows one still picture picked by the current game mode, 0, 1 or 2, and draws nothing for
 * another mode.
 */
#include "front/screens/modeIntroScreen.h"

#include "front/screens/frontEndPictures.h"
#include "match/playState.h"

void ModeIntroScreen::Draw(port::win32::HWND, const port::win32::RECT*) {
    switch (gGameMode) {
    case 0:
        ShowPicture("rbintro");
        break;
    case 1:
        ShowPicture("rrintro");
        break;
    case 2:
        ShowPicture("rndintro");
        break;
    default:
        break; // no picture for other modes
    }
}
