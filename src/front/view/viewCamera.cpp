#include "front/view/viewCamera.h"

ViewCamera* gActiveView = nullptr;

ViewCamera::ViewCamera(Scene3D* scene, int32_t width, int32_t height, port::rwl::RwlRaster* raster,
                       Pixmap*)
    : SceneCamera(scene, width, height, raster) {}

ViewCamera::~ViewCamera() {
    if (gActiveView == this) gActiveView = nullptr;
}

void ViewCamera::SetDisplayOffset(int32_t x, int32_t y) {
    viewportX = x;
    viewportY = y;
}

void ViewCamera::SetViewSize(int32_t width, int32_t height, float fieldOfView) {
    SetSize(width, height, fieldOfView);
}
