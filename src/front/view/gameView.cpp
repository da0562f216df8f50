#include "front/view/gameView.h"

#include "platform/core/settings.h"
#include "platform/display/displayDevice.h"
#include "platform/shell/main.h"

using namespace port::win32;

int32_t gViewWidth = 640;
int32_t gViewHeight = 480;
int32_t gGameViewActive = 0;
DisplayPalette* gGamePalette = nullptr;

namespace {

void CopyScreenRect() {
    if (!gDisplay) return;
    int32_t l = 0, t = 0, r = 0, b = 0;
    if (gDisplay->GetScreenRect(&l, &t, &r, &b)) gClientRect = gViewRect = RECT{l, t, r, b};
}

} // namespace

// Without a view camera there is nothing to draw.
int RenderGameFrame(HWND, const RECT*) {
    return 0;
}

int SetFullScreen(int fullScreen, int save) {
    if (!gDisplay) return 0;
    int ok = 1;
    if ((gDisplay->IsFullScreen() != 0) != (fullScreen != 0)) {
        ok = gDisplay->SetFullScreen(fullScreen);
        if (!ok && fullScreen) {
            gDisplay->SetFullScreen(0);
            fullScreen = 0;
        }
    }
    CopyScreenRect();
    gFullScreen = gDisplay->IsFullScreen();
    if (save) SaveSettings();
    InvalidateMainWindow();
    return ok;
}

int RealizeDisplayPalette() {
    if (!gDisplay) return 0;
    gDisplay->RealizePalette();
    return 1;
}

// The view's panels, rasters and sizes come with the view; until then these keep nothing.
void InitGameView() {}
void ShutdownGameView() {}
void DrawViewSurround() {}
void UpdateViewDirtyRect() {}
void ApplyViewSize() {}
void SetViewCrop(int32_t) {}
void ShrinkView() {}
void GrowView() {}
void RaiseRenderResolution() {}
void LowerRenderResolution() {}
void SetFullRenderResolution() {}
void SetHalfRenderResolution() {}
void LoadSkyPalette(int32_t) {}
