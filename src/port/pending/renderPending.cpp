/*
 * Keeps raster records that describe 16-bit pixels in the caller's memory, and answers questions
 * about them. The getters accept a null raster and return zero or null.
 */
#include "port/pending/renderPending.h"

namespace port::rwl {

// A 16-bit raster over memory that its creator keeps.
struct RwlRaster {
    int width;
    int height;
    int pitch;
    void* pixels;
};

RwlRaster* RwlCreateRasterOnMemory(int width, int height, int pitch, void* pixels) {
    // At two bytes per pixel, a width of 640 needs a pitch of at least 1280.
    if (width <= 0 || height <= 0 || pitch < width * 2 || !pixels) return nullptr;
    return new RwlRaster{width, height, pitch, pixels};
}

// Frees the record only; the pixels stay with whoever supplied them.
void RwlDestroyRaster(RwlRaster* raster) { delete raster; }
int RwlGetRasterWidth(const RwlRaster* raster) { return raster ? raster->width : 0; }
int RwlGetRasterHeight(const RwlRaster* raster) { return raster ? raster->height : 0; }
int RwlGetRasterDepth(const RwlRaster* raster) { return raster ? 16 : 0; }
int RwlGetRasterStride(const RwlRaster* raster) { return raster ? raster->pitch : 0; }
void* RwlGetRasterPixels(RwlRaster* raster) { return raster ? raster->pixels : nullptr; }
int RwlReleaseRasterPixels(RwlRaster* raster) { return raster ? 1 : 0; }
RwlRaster* RwlGetCameraRaster(RwlCamera*) { return nullptr; }
int RwlGetDeviceInfo(int, void*, int) { return 0; }

} // namespace port::rwl
