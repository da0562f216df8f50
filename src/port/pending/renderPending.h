// Stand-ins for the 3D library's raster access until it is on main (same signatures):
// rasters over caller memory, their size, depth and pixels.
#pragma once

namespace port::rwl {

struct RwlRaster;
struct RwlCamera;

RwlRaster* RwlCreateRasterOnMemory(int width, int height, int pitch, void* pixels);
void RwlDestroyRaster(RwlRaster* raster);
int RwlGetRasterWidth(const RwlRaster* raster);
int RwlGetRasterHeight(const RwlRaster* raster);
int RwlGetRasterDepth(const RwlRaster* raster);
int RwlGetRasterStride(const RwlRaster* raster);
void* RwlGetRasterPixels(RwlRaster* raster);
int RwlReleaseRasterPixels(RwlRaster* raster);
RwlRaster* RwlGetCameraRaster(RwlCamera* camera);
// Device information; 0 when the item is not answered (no 3D device).
int RwlGetDeviceInfo(int item, void* out, int size);

} // namespace port::rwl
