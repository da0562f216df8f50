/*
 * Holds the display globals at their no-card defaults; invalidating the output camera does nothing
 * here.
 */
#include "platform/acceleratedDisplay.h"

int32_t gCardId = -1;
int32_t g2DOutput = 1;
Pixmap* gFrameRaster = nullptr;

namespace {
port::rwl::RwlRaster* gOutputRaster = nullptr;
}

port::rwl::RwlRaster* GetOutputCameraRaster() { return gOutputRaster; }

void InvalidateOutputCamera(int, int, int, int) {}
