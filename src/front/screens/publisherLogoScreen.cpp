/*
 * Paints one fixed picture; timing and input handling come from Screen.
 */
#include "front/screens/publisherLogoScreen.h"

#include "front/screens/frontEndPictures.h"

void PublisherLogoScreen::Draw(port::win32::HWND, const port::win32::RECT*) {
    ShowPicture("halvane");
}
