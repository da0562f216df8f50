/*
 * Supplies weak definitions of front-end services, which a strong definition of the same name
 * replaces at link time, and keeps the display mode, the rectangle copies and the mouse capture in
 * step with window events.
 */
#include "front/pending/frontPending.h"

#include "platform/display/displayDevice.h"
#include "platform/input/inputDevice.h"
#include "platform/shell/main.h"
#include "platform/core/settings.h"

using namespace port::win32;

[[gnu::weak]] int32_t gGameViewActive = 0;

namespace {

void CopyScreenRect() {
    if (!gDisplay) return;
    int32_t l = 0, t = 0, r = 0, b = 0;
    if (gDisplay->GetScreenRect(&l, &t, &r, &b)) gClientRect = gViewRect = RECT{l, t, r, b};
}

} // namespace

[[gnu::weak]] int SetFullScreen(int fullScreen, int save) {
    if (!gDisplay) return 0;
    int ok = 1;
    // Both sides are reduced to true or false, so different non-zero values count as the same
    // state.
    if ((gDisplay->IsFullScreen() != 0) != (fullScreen != 0)) {
        ok = gDisplay->SetFullScreen(fullScreen);
        // ok stays 0 after the fall-back, so the caller learns that full screen was refused.
        if (!ok && fullScreen) {
            gDisplay->SetFullScreen(0);
            fullScreen = 0;
        }
    }
    CopyScreenRect();
    // Read back from the display, not from the argument, and before SaveSettings runs.
    gFullScreen = gDisplay->IsFullScreen();
    if (save) SaveSettings();
    InvalidateMainWindow();
    return ok;
}

[[gnu::weak]] void QueueTypedKey(int) {}

[[gnu::weak]] void OnWindowMove(HWND, int, int) {
    if (gDisplay) {
        gDisplay->UpdateScreenRect();
        CopyScreenRect();
    }
    UpdateMouseCapture();
}

[[gnu::weak]] void OnActivateApp(HWND, int active, uint32_t) {
    if (active && gDisplay && gDisplay->IsFullScreen()) gDisplay->RestoreMode();
    gAppActive = active ? 1 : 0;
    UpdateMouseCapture();
}

[[gnu::weak]] void PaintApplication(HWND) {}

[[gnu::weak]] int RealizeDisplayPalette() {
    if (!gDisplay) return 0;
    gDisplay->RealizePalette();
    return 1;
}
