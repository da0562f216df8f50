#include "front/screens/helpScreen.h"

#include "front/screens/frontEndPictures.h"
#include "platform/input/inputDevice.h"
#include "platform/input/rInput.h"
#include "platform/shell/main.h"

void HelpScreen::Draw(port::win32::HWND, const port::win32::RECT*) {
    ShowPicture("help");
}

void HelpScreen::FreeResources() {
    // The input that closed the picture does not reach what lies under it.
    gPendingKey = -1;
    if (!gInputManager) return;
    for (int i = 0; i < 10; ++i)
        if (gInputManager->ReadControlWord() == 0) break;
    // With no newer word waiting the manager answers its last word again, and that is still
    // the press that closed the picture: the screen under it starts from an empty word.
    InputLockHold hold;
    gInputManager->DrainButtonEvents();
    gLastControlWord = 0;
}
