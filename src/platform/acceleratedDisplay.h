// The accelerated display's globals: the detected card, which output the card shows, and
// the plain raster that stands for the card's frame buffer.
#pragma once

#include <cstdint>

class Pixmap;
namespace port::rwl {
struct RwlRaster;
}

// 0, 1, or -1 for an unrecognised or undetected device.
extern int32_t gCardId;
// 1 while the card shows 2D output (the DirectDraw path), 0 in 3D output.
extern int32_t g2DOutput;
// Stands for the 3D card's frame buffer; null without an accelerated display.
extern Pixmap* gFrameRaster;

// The raster of the 3D camera that receives 2D pictures in 3D output; null without one.
port::rwl::RwlRaster* GetOutputCameraRaster();
// Marks a rectangle of that camera changed.
void InvalidateOutputCamera(int x, int y, int width, int height);
