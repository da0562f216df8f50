// platform/display: display devices, pixmaps, palettes, sprites, animations, fonts and the
// 3D-library scene wrapper.
//
// The display on a 3D accelerator: the card renders the match into the 3D library's camera
// raster while the front end and overlays still draw through DirectDraw; on the card with id
// 0 the display switches the card between 3D and 2D output and draws a software cursor.
#pragma once

#include "platform/display/palettedDisplay.h"

#include <cstdint>

class Pixmap;
class SpritePixmap;
namespace port::rwl {
struct RwlCamera;
struct RwlRaster;
} // namespace port::rwl

// 0, 1, or -1 for an unrecognised or undetected device.
extern int32_t gCardId;
// 1 while the card shows 2D output (the DirectDraw path), 0 in 3D output.
extern int32_t g2DOutput;
// Stands for the 3D card's frame buffer; null without an accelerated display.
extern Pixmap* gFrameRaster;

int DetectCardId();
void SwitchTo3DOutput();
void SwitchTo2DOutput();
// Clips a rectangle to the 640 x 480 screen; 1 when part of it is visible.
int ClipToScreen(int* x, int* y, int* width, int* height);
void SetFogMode(int mode);

// The camera raster that receives 2D pictures in 3D output; null without one.
port::rwl::RwlRaster* GetOutputCameraRaster();
// Marks a rectangle of that camera changed.
void InvalidateOutputCamera(int x, int y, int width, int height);

class AcceleratedDisplay : public PalettedDisplay {
public:
    AcceleratedDisplay(port::win32::HINSTANCE instance, DisplayWindowProc windowProc,
                       const char* title, const char* menuName, int width, int height,
                       port::rwl::RwlCamera* camera, int fullScreen, uint32_t flags);
    ~AcceleratedDisplay() override;

    void SetMode(int width, int height) override;
    int SetFullScreen(int on) override;
    Pixmap* GetDrawRaster() override;
    Pixmap* GetFrontRaster() override;
    int CopyBackToScreen() override;
    int Flip() override;
    void ShowCursor() override;
    void HideCursor() override;
    void DrawCursor() override;
    void SetCursorPos(int32_t x, int32_t y) override;
    void BeginRasterDraw(Pixmap* source, Pixmap* target, int x, int y, int width,
                         int height) override;
    void EndRasterDraw() override;

    port::rwl::RwlCamera* camera = nullptr;
    SpritePixmap* cursor = nullptr;
    int32_t modeSwitching = 1;

protected:
    DdrawPixmap* MakeLoadedPixmap(const char* fileName, int keyed, int keepColorTable) override;
    DdrawPixmap* MakeNewPixmap(int width, int height, int keyed, const uint8_t* pixels, int stride,
                               const uint8_t* colorTable) override;

private:
    bool SoftwareCursor() const;
    bool EraseCursor();
    void ProbeTextureFormat();
};
