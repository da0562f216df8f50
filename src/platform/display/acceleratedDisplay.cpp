/*
 * Drives a screen shared by 3D rendering and 2D DirectDraw pictures. The constructor identifies
 * the card, reads the texture pixel layout from a probe bitmap and loads the cursor; after that
 * g2DOutput decides the path. While it is nonzero, CopyBackToScreen and the raster draw calls go
 * to PalettedDisplay; while it is 0, CopyBackToScreen copies the back raster into the camera
 * raster and Flip shows it. In full-screen 3D output the cursor is drawn by hand, and the cursor
 * methods restore what lay under it from backRaster.
 */
#include "platform/display/acceleratedDisplay.h"

#include "platform/core/devFile.h"
#include "platform/core/gameAssert.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/spritePixmap.h"
#include "platform/frontServices.h"
#include "port/rwl/rwl.h"
#include "port/win32/gdi.h"
#include "port/win32/window.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace port::rwl;
using port::win32::HINSTANCE;
using port::win32::HWND;

int32_t gCardId = -1;
int32_t g2DOutput = 1;
Pixmap* gFrameRaster = nullptr;

namespace {

constexpr const char* kRwDebug = "RwDebug";
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kViewHeight = 380;
constexpr float kFogDistance = 200.0f;
constexpr float kFogDensity = 0.005f;

struct CardRow {
    const char* name;
    int id;
};
const CardRow kCards[] = {{"Voodoo", 0}, {"S3Windows", 1}};

// The kind test makes the downcast valid, so callers get null both without a display and with one
// of another kind.
AcceleratedDisplay* Accelerated() {
    return gDisplay && gDisplay->kind == kDisplayAccelerated
               ? static_cast<AcceleratedDisplay*>(gDisplay)
               : nullptr;
}

} // namespace

int DetectCardId() {
    const RwlDeviceRecord* record = nullptr;
    if (RwlGetDeviceInfo(kRwlInfoDevice, &record, sizeof record) != 1 || !record) return -1;
    // The name is compared exactly, within the record's name field.
    for (const CardRow& row : kCards) {
        const std::size_t n = std::strlen(row.name);
        // The byte after the compared characters must be the terminator, so a longer device name
        // that merely begins with a table name does not match.
        if (std::memcmp(record->name, row.name, n) == 0 && record->name[n] == '\0') return row.id;
    }
    return -1;
}

// On a card with another id only the pixel format changes: g2DOutput keeps its value, so drawing
// stays on the path it was on.
void SwitchTo3DOutput() {
    if (gCardId == 0) {
        RwlDeviceControl(kRwlControlOutput, 0, nullptr, 0);
        g2DOutput = 0;
    }
    UseTexturePixelFormat();
}

void SwitchTo2DOutput() {
    if (gCardId == 0) {
        RwlDeviceControl(kRwlControlOutput, 1, nullptr, 0);
        g2DOutput = 1;
    }
    UseDisplayPixelFormat();
}

// Moving a negative edge to 0 shrinks the size by the same amount before the empty test: x = -10
// with width 30 becomes x = 0 with width 20, while width 10 gives 0. On a 0 result the arguments
// may already have been changed.
int ClipToScreen(int* x, int* y, int* width, int* height) {
    if (*x >= kScreenWidth || *y >= kScreenHeight) return 0;
    if (*x < 0) {
        *width += *x;
        *x = 0;
    }
    if (*y < 0) {
        *height += *y;
        *y = 0;
    }
    if (*width <= 0 || *height <= 0) return 0;
    if (*width > kScreenWidth - *x) *width = kScreenWidth - *x;
    if (*height > kScreenHeight - *y) *height = kScreenHeight - *y;
    return 1;
}

// Modes 1 and 2 use light grey, 3 and 4 black; modes 1 and 3 pass 1 as the first cue value, 2 and
// 4 pass 2. A mode outside 1 to 4 switches the effect off. Colour and cue are set before it is
// switched on.
void SetFogMode(int mode) {
    if (mode < 1 || mode > 4) {
        RwlDeviceControl(kRwlControlDepthCueOn, 0, nullptr, 0);
        return;
    }
    const float grey = mode <= 2 ? 0.75f : 0.0f;
    float colour[3] = {grey, grey, grey};
    RwlDeviceControl(kRwlControlDepthCueColour, 1, colour, sizeof colour);
    RwlDepthCue cue{mode == 1 || mode == 3 ? 1 : 2, kFogDistance * 0.1f, kFogDistance, kFogDensity};
    RwlDeviceControl(kRwlControlDepthCue, 0, &cue, sizeof cue);
    RwlDeviceControl(kRwlControlDepthCueOn, 1, nullptr, 0);
}

RwlRaster* GetOutputCameraRaster() {
    AcceleratedDisplay* d = Accelerated();
    return d ? RwlGetCameraRaster(d->camera) : nullptr;
}

void InvalidateOutputCamera(int x, int y, int width, int height) {
    if (AcceleratedDisplay* d = Accelerated())
        RwlInvalidateCameraRect(d->camera, x, y, width, height);
}

AcceleratedDisplay::AcceleratedDisplay(HINSTANCE instanceArg, DisplayWindowProc windowProc,
                                       const char* title, const char* menuName, int widthArg,
                                       int heightArg, RwlCamera* cameraArg, int fullScreenArg,
                                       uint32_t flagsArg)
    : PalettedDisplay(instanceArg, windowProc, title, menuName, widthArg, heightArg, 16,
                      fullScreenArg, flagsArg | kDisplaySpriteFront) {
    // Accelerated tests this value before it casts gDisplay.
    kind = kDisplayAccelerated;
    camera = cameraArg;
    delete gFrameRaster;
    gFrameRaster = new Pixmap();
    gCardId = DetectCardId();
    if (gCardId == 0) {
        RwlDeviceControl(kRwlControlResolution, 1, nullptr, 0);
        // With modeSwitching at 0, SetMode does nothing and SetFullScreen reports 1 without
        // acting.
        modeSwitching = 0;
    } else {
        modeSwitching = 1;
    }
    // The probe fills the texture masks first; the cursor is then loaded and keyed while the
    // texture format is selected, and the display format is selected again at the end.
    ProbeTextureFormat();
    UseTexturePixelFormat();
    if (open) {
        // The cast relies on MakeLoadedPixmap, which creates a SpritePixmap for this display.
        cursor = static_cast<SpritePixmap*>(LoadPixmap(GetFrontEndFilePath(0, "cursor"), 1, 0));
        cursorHotX = cursorHotY = 0;
        if (cursor) {
            cursor->SetColorKey(MakeColor(255, 0, 0));
            cursor->EncodeSprite();
        }
    }
    if (gCardId == 0) {
        RwlDeviceControl(kRwlControlOutput, 1, nullptr, 0);
        g2DOutput = 1;
    }
    UseDisplayPixelFormat();
}

AcceleratedDisplay::~AcceleratedDisplay() {
    delete cursor;
    cursor = nullptr;
    delete gFrameRaster;
    gFrameRaster = nullptr;
}

// A probe file that cannot be read leaves the masks as they were; a depth other than 15 or 16 bits
// ends the program, because the pixels are read as 16-bit values.
void AcceleratedDisplay::ProbeTextureFormat() {
    const std::string path = gRootDirectory + "\\data\\textures\\pixfmt.bmp";
    RwlRaster* probe = RwlReadRaster(path.c_str(), 0);
    if (!probe) return;
    const int bits = RwlGetRasterDepth(probe);
    if (bits != 16 && bits != 15) std::exit(1);
    const auto* pixels = static_cast<const uint8_t*>(RwlGetRasterPixels(probe));
    GAME_ASSERT_AT(pixels, kRwDebug, 95);
    if (pixels && RwlGetRasterWidth(probe) >= 3) {
        uint16_t p[3];
        std::memcpy(p, pixels, sizeof p);
        // The first three pixels stand for red, green and blue, and bits set in all three belong
        // to no channel. For 0xFC00, 0x83E0 and 0x801F the common bit is 0x8000, which leaves the
        // masks 0x7C00, 0x03E0 and 0x001F.
        const uint32_t always = p[0] & p[1] & p[2];
        gTextureRedMask = p[0] & ~always;
        gTextureGreenMask = p[1] & ~always;
        gTextureBlueMask = p[2] & ~always;
        gTextureExtraBits = always;
    }
    GAME_ASSERT_AT(RwlReleaseRasterPixels(probe), kRwDebug, 95);
    RwlDestroyRaster(probe);
}

bool AcceleratedDisplay::SoftwareCursor() const {
    return g2DOutput == 0 && fullScreen;
}

void AcceleratedDisplay::SetMode(int w, int h) {
    if (modeSwitching) PalettedDisplay::SetMode(w, h);
}

int AcceleratedDisplay::SetFullScreen(int on) {
    if (!modeSwitching) return 1;
    return PalettedDisplay::SetFullScreen(on);
}

Pixmap* AcceleratedDisplay::GetDrawRaster() {
    return backRaster;
}

Pixmap* AcceleratedDisplay::GetFrontRaster() {
    return frontRaster;
}

DdrawPixmap* AcceleratedDisplay::MakeLoadedPixmap(const char* fileName, int keyed,
                                                  int keepColorTable) {
    return new SpritePixmap(directDraw, fileName, keyed, keepColorTable);
}

DdrawPixmap* AcceleratedDisplay::MakeNewPixmap(int w, int h, int keyed, const uint8_t* pixels,
                                               int stride, const uint8_t* colorTable) {
    return new SpritePixmap(directDraw, w, h, keyed, pixels, stride, colorTable);
}

int AcceleratedDisplay::CopyBackToScreen() {
    // In 2D output the base class does the copy, and its result is not passed on.
    if (g2DOutput) {
        PalettedDisplay::CopyBackToScreen();
        return 1;
    }
    RwlSetCameraViewport(camera, 0, 0, kScreenWidth, kScreenHeight);
    // The picture is drawn, shown and drawn once more without a second flip, so the raster that is
    // current after the flip holds the same picture and cursor.
    for (int pass = 0; pass < 2; ++pass) {
        RwlRaster* raster = RwlGetCameraRaster(camera);
        CopyPixmapToRaster(raster, 0, 0, backRaster, 0, 0, kScreenWidth, kScreenHeight);
        if (cursor && cursorShowCount >= 0)
            CopyPixmapToRaster(raster, cursorX - cursorHotX, cursorY - cursorHotY, cursor, 0, 0, 0,
                               0);
        if (pass == 0) Flip();
    }
    // The full-height viewport serves only this copy; the camera is left with the 640 x 380 view.
    RwlSetCameraViewport(camera, 0, 0, kScreenWidth, kViewHeight);
    return 1;
}

int AcceleratedDisplay::Flip() {
    port::win32::HDC dc = port::win32::GetDC(window);
    RwlShowCameraImage(camera, dc);
    port::win32::ReleaseDC(window, dc);
    return 1;
}

void AcceleratedDisplay::DrawCursor() {
    if (!SoftwareCursor() || !cursor) return;
    CopyPixmapToRaster(RwlGetCameraRaster(camera), cursorX - cursorHotX, cursorY - cursorHotY,
                       cursor, 0, 0, 0, 0);
}

// Copies the covered part back from backRaster, which therefore has to hold the picture without
// the cursor. False means that nothing was restored.
bool AcceleratedDisplay::EraseCursor() {
    if (!cursor) return false;
    int x = cursorX - cursorHotX, y = cursorY - cursorHotY;
    int w = cursor->width, h = cursor->height;
    if (!ClipToScreen(&x, &y, &w, &h)) return false;
    CopyPixmapToRaster(RwlGetCameraRaster(camera), x, y, backRaster, x, y, w, h);
    return true;
}

void AcceleratedDisplay::ShowCursor() {
    const bool wasVisible = cursorShowCount >= 0;
    cursorShowCount = port::win32::ShowCursor(1);
    // Only the change from hidden to visible draws, since the count can rise several times.
    // Drawing on both sides of the flip puts the cursor into the shown image and into the next
    // one.
    if (SoftwareCursor() && !wasVisible && cursorShowCount >= 0) {
        DrawCursor();
        Flip();
        DrawCursor();
    }
}

void AcceleratedDisplay::HideCursor() {
    const bool wasVisible = cursorShowCount >= 0;
    cursorShowCount = port::win32::ShowCursor(0);
    // A cursor wholly off the screen has nothing to restore.
    if (SoftwareCursor() && wasVisible && cursorShowCount < 0 && EraseCursor()) {
        Flip();
        EraseCursor();
    }
}

void AcceleratedDisplay::SetCursorPos(int32_t x, int32_t y) {
    if (!SoftwareCursor() || cursorShowCount < 0 || (x == cursorX && y == cursorY)) {
        cursorX = x;
        cursorY = y;
        return;
    }
    // The raster that is current after the flip still has the cursor at the old place. The old
    // position is therefore put back for a second EraseCursor, which reads cursorX and cursorY,
    // before the new one is set and drawn again.
    const int32_t oldX = cursorX, oldY = cursorY;
    EraseCursor();
    cursorX = x;
    cursorY = y;
    DrawCursor();
    Flip();
    cursorX = oldX;
    cursorY = oldY;
    EraseCursor();
    cursorX = x;
    cursorY = y;
    DrawCursor();
}

void AcceleratedDisplay::BeginRasterDraw(Pixmap* source, Pixmap* target, int x, int y, int w,
                                         int h) {
    if (g2DOutput == 1) PalettedDisplay::BeginRasterDraw(source, target, x, y, w, h);
}

void AcceleratedDisplay::EndRasterDraw() {
    if (g2DOutput == 1) PalettedDisplay::EndRasterDraw();
}
