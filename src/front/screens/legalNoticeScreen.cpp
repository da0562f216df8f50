/*
 * Draws the legal notice by showing one picture by name.
 */
#include "front/screens/legalNoticeScreen.h"

#include "front/screens/frontEndPictures.h"

void LegalNoticeScreen::Draw(port::win32::HWND, const port::win32::RECT*) {
    ShowPicture("copyrit");
}
