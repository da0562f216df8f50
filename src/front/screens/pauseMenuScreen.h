// The menu over a match or a menu screen: resume, quit (or abort in a match), options and
// controls, composed over the snapshot of the last frame.
#pragma once

#include "front/screens/menuScreen.h"

class PauseMenuScreen : public MenuScreen {
public:
    void FreeResources() override;
    void Init() override;
    int OnTick(int* result) override;
    int ActivateHotSpot(HotSpot* hotSpot, int* result, int x, int y) override;

    Pixmap* buttonDown = nullptr;
    Pixmap* buttonUp = nullptr;
    Pixmap* buttonLit = nullptr;
};

// The top-left corner of a menu picture centred over the display less its bottom 100 lines.
void CentreMenuPicture(int displayWidth, int displayHeight, int width, int height, int* x, int* y);
// A display-sized raster holding the snapshot (or black) with the picture at its place.
Pixmap* ComposeOverSnapshot(const char* pictureName, int* x0, int* y0, int* width, int* height);
