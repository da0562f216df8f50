/*
 * Draws the loading screen by showing one picture by name.
 */
#include "front/screens/loadingScreen.h"

#include "front/screens/frontEndPictures.h"

void LoadingScreen::Draw(port::win32::HWND, const port::win32::RECT*) {
    ShowPicture("Loading");
}
