/*
 * Gives a view two ways to show its picture. With a pixmap, Render draws into the pixmap's memory
 * through the raster and PresentTo copies or stretches the result to the screen pixmap; without
 * one, both steps go to the base classes. The view owns the raster and the pixmap and frees them.
 */
#include "front/view/viewCamera.h"

#include "platform/display/ddrwpmap.h"

using namespace port::rwl;

ViewCamera* gActiveView = nullptr;

ViewCamera::ViewCamera(Scene3D* owner, int32_t width, int32_t height, RwlRaster* libraryRaster,
                       Pixmap* offScreenPixmap)
    : SceneRenderer(owner, width, height, libraryRaster), pixmap(offScreenPixmap),
      raster(libraryRaster) {}

ViewCamera::~ViewCamera() {
    if (gActiveView == this) gActiveView = nullptr;
    // The raster goes before the pixmap, whose memory Render has pointed it at.
    if (raster) RwlDestroyRaster(raster);
    raster = nullptr;
    delete pixmap;
    pixmap = nullptr;
}

void ViewCamera::SetViewSize(int32_t width, int32_t height, float newScale) {
    SetSize(width, height, newScale);
}

void ViewCamera::SetDisplaySize(int32_t width, int32_t height) {
    if (OffScreen()) {
        // Only the shown size changes; the rendered size stays, and PresentTo stretches between
        // them.
        outputWidth = width;
        outputHeight = height;
    } else {
        SetOutputSize(width, height);
    }
}

void ViewCamera::SetDisplayOffset(int32_t x, int32_t y) {
    displayX = x;
    displayY = y;
    // A view the library shows itself starts its viewport at the offset.
    if (!OffScreen()) {
        viewportX = x;
        viewportY = y;
    }
}

void ViewCamera::Render(int32_t flags, void* target) {
    if (!OffScreen()) {
        SceneRenderer::Render(flags, target);
        return;
    }
    uint8_t* pixels = pixmap->Lock();
    if (!pixels) return;
    // The address comes from this lock, so all drawing must end before Unlock. When the lock
    // fails, the frame is skipped.
    RwlSetRasterMemory(raster, pixmap->pitch, pixels);
    SceneRenderer::Render(flags, target);
    pixmap->Unlock();
}

void ViewCamera::PresentTo(void* target) {
    if (pixmap) {
        // The target is a Pixmap here, but a device context when the view has no pixmap.
        auto* screen = static_cast<Pixmap*>(target);
        if (!screen) return;
        if (viewportWidth == outputWidth && viewportHeight == outputHeight)
            pixmap->CopyTo(screen, displayX, displayY, 0, 0, viewportWidth, viewportHeight);
        else
            pixmap->StretchTo(screen, displayX, displayY, outputWidth, outputHeight, 0, 0,
                              viewportWidth, viewportHeight);
        return;
    }
    SceneCamera::Present(static_cast<port::win32::HDC>(target));
}

void ViewCamera::Present(port::win32::HDC deviceContext) {
    PresentTo(deviceContext);
}
