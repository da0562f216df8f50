// The display start-up builds without a 3D accelerator: the DirectDraw display with palette
// objects (a DirectDraw palette and its remap table) and the pixmap factory.
#pragma once

#include "platform/display/fullScreenDisplay.h"

class PalettedDisplay : public FullScreenDisplay {
public:
    using FullScreenDisplay::FullScreenDisplay;

    void SetPalette(DisplayPalette* palette) override;
    void RealizePalette() override;
    // entries: count 4-byte palette entries for first..; imageColors: count 3-byte colours.
    DisplayPalette* CreatePalette(int first, int count, const void* entries,
                                  const uint8_t* imageColors) override;
    DisplayPalette* LoadPalette(const char* fileName) override;
    int NearestPaletteIndex(int red, int green, int blue) override;
    void RemapPixmap(DisplayPalette* palette, Pixmap* pixmap) override;
    Pixmap* LoadPixmap(const char* fileName, int keyed, int keepColorTable) override;
    Pixmap* CreatePixmap(int width, int height, int keyed, const uint8_t* pixels, int stride,
                         const uint8_t* colorTable) override;

protected:
    // The pixmap classes this display hands out (the accelerated display makes sprites).
    virtual DdrawPixmap* MakeLoadedPixmap(const char* fileName, int keyed, int keepColorTable);
    virtual DdrawPixmap* MakeNewPixmap(int width, int height, int keyed, const uint8_t* pixels,
                                       int stride, const uint8_t* colorTable);
    void FinishPixmap(DdrawPixmap* pixmap, int keyed, bool remapThroughTable);
};
