/*
 * Paints the high scores as one ready-made picture through ShowPicture.
 */
#include "front/screens/highScoresScreen.h"

#include "front/screens/frontEndPictures.h"

void HighScoresScreen::Draw(port::win32::HWND, const port::win32::RECT*) {
    ShowPicture("highscr");
}
