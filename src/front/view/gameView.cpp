/*
 * Lays out the play area above the HUD and draws its frames. ApplyViewSize turns the crop preset
 * and resolution index into a centred rectangle and a render size; RenderGameFrame then draws the
 * 3D view, messages, panels and HUD along a path chosen by acceleration, colour depth, cropping
 * and overlays. InitGameView has to run first, because the client height it sets is the display
 * height less the HUD. Layout and drawing share the refresh rectangle, which limits how much of
 * the draw raster is copied to the front. The handlers at the end switch full screen, follow
 * window moves and stop frames while the application is inactive.
 */
#include "front/view/gameView.h"

#include "front/panels/hudPanel.h"
#include "front/view/viewCamera.h"
#include "match/matchHud.h"
#include "match/playState.h"
#include "match/rider.h"
#include "platform/core/clock.h"
#include "platform/core/settings.h"
#include "platform/display/acceleratedDisplay.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/spritePixmap.h"
#include "platform/input/inputDevice.h"
#include "platform/shell/main.h"
#include "port/win32/messages.h"

#if __has_include("match/referee.h")
#include "match/referee.h"
// Without that header the macro stays undefined, CurrentOverlays returns only null pointers, and
// frames are drawn without the match panels.
#define VIEW_HAS_MATCH_PANELS 1
#endif

using namespace port::win32;

const float kViewCropFactors[kViewCropPresetCount][2] = {{1.0f, 1.0f}, {0.8f, 0.8f}, {0.7f, 0.7f},
                                                         {0.6f, 0.6f}, {0.5f, 0.5f}, {0.4f, 0.4f},
                                                         {0.3f, 0.3f}};
// Indexed by gRenderResolution, so the higher index means fewer pixels.
const float kRenderResolutionFactors[2] = {1.0f, 0.5f};

int32_t gViewWidth = 640;
int32_t gViewHeight = 480;
int32_t gGameViewActive = 0;
int32_t gViewCropPreset = 0;
int32_t gRenderResolution = 0;
int32_t gClientWidth = 640;
int32_t gClientHeight = 480;
int32_t gHudHeight = 0;
ScreenRect gViewScreenRect{0, 0, 640, 480};
// Null until SetRefreshRect first points it at gRefreshRect, so the readers below test it.
ScreenRect* gViewRefreshRect = nullptr;
uint32_t gSurroundColour = 0;
Pixmap* gViewBandRaster = nullptr;
// RenderGameFrame takes half of this as its source rows, so an even height keeps the band and the
// image below it aligned. InitGameView sets 66.
int32_t gViewBandHeight = 50;
uint32_t gLastHudRefresh = 0;
int32_t gHudRedrawPending = 0;
// Zero-based like the rider's place, while the HUD item holds the place plus one.
int32_t gLastShownPlace = 1;

namespace {

ScreenRect gRefreshRect{0, 0, 0, 0};

void SetRefreshRect(const ScreenRect& rect) {
    gRefreshRect = rect;
    gViewRefreshRect = &gRefreshRect;
}

bool Accelerated() {
    return gDisplay && gDisplay->kind == kDisplayAccelerated;
}

// When GetScreenRect fails, both rectangles keep their former values.
void CopyScreenRect() {
    if (!gDisplay) return;
    int32_t l = 0, t = 0, r = 0, b = 0;
    if (gDisplay->GetScreenRect(&l, &t, &r, &b)) gClientRect = gViewRect = RECT{l, t, r, b};
}

// The transient panels of the match, in drawing order, and whether one of them is shown.
struct Overlays {
    Panel* panels[7] = {};
    Panel* highScore = nullptr;
    Panel* scoreMessage = nullptr;
};

Overlays CurrentOverlays() {
    Overlays o;
#ifdef VIEW_HAS_MATCH_PANELS
    o.panels[0] = gRulesBox;
    o.panels[1] = gHighScoreBox;
    o.panels[2] = gBanner;
    o.panels[3] = gMessageBox;
    o.panels[4] = gCountdownPanel;
    o.panels[5] = gQualifyingBox;
    o.panels[6] = gResultsBox;
    o.highScore = gHighScoreBox;
    o.scoreMessage = gScoreMessage;
#endif
    return o;
}

bool HighScoreShown(const Overlays& o) {
    return o.highScore && o.highScore->visible;
}

// Runs before the message list is drawn, so a message whose timer has reached 0 does not get one
// more frame. Clearing gScoreMessage keeps the next CurrentOverlays from picking it up again.
void TakeExpiredScoreMessage(const Overlays& o) {
#ifdef VIEW_HAS_MATCH_PANELS
    if (o.scoreMessage && o.scoreMessage->timerRemaining == 0) {
        gMessageList->Remove(o.scoreMessage);
        gScoreMessage = nullptr;
    }
#else
    (void)o;
#endif
}

} // namespace

void RefreshRacePlace() {
    if (!gPlaceItem) return;
    RankRacers();
    if (!gLocalRider) return;
    const int32_t place = gLocalRider->place;
    // A new match's item shows "1" whatever was shown last, so it is compared as well.
    if (place == gLastShownPlace && gPlaceItem->value == place + 1) return;
    gLastShownPlace = place;
    // With neither gate set the item is left alone, although gLastShownPlace has already moved on.
    // Place 0 prints as 1.
    if (gLocalRider->currentGate || gLocalRider->nextGate) SetHudItemValue(gPlaceItem, place + 1);
}

int GetRenderResolution() {
    return gRenderResolution;
}

int IsFullScreen() {
    return gDisplay ? gDisplay->IsFullScreen() : 0;
}

// Keeps the game palette current while the HUD is loaded and the surround colour is made, then
// puts back the palette set before. The HUD comes before the client size because its height is
// subtracted: a display 480 high with a HUD of 100 leaves 380. If the HUD fails to load,
// gHudHeight keeps its former value.
void InitGameView() {
    if (!gDisplay) return;
    DisplayPalette* remembered = gDisplay->currentPalette;
    if (gGamePalette) gDisplay->SetPalette(gGamePalette);
    // On an accelerated display the HUD load and the MakeColor call run under the texture pixel
    // format; the display format is back in use before the band raster is created.
    if (Accelerated()) UseTexturePixelFormat();
    if (gHud && gHud->Load()) gHudHeight = gHud->height;
    gSurroundColour = gDisplay->MakeColor(64, 64, 64);
    if (gMessageList) gMessageList->fillColour = gSurroundColour;
    if (Accelerated()) UseDisplayPixelFormat();
    gClientWidth = gDisplay->width;
    gClientHeight = gDisplay->height - gHudHeight;
    gViewScreenRect = {0, 0, gClientWidth, gClientHeight};
    // Frees the band of an earlier call, so initialising again does not leak it.
    delete gViewBandRaster;
    gViewBandHeight = 66;
    gViewBandRaster =
        gDisplay->CreatePixmap(gDisplay->width, gViewBandHeight, 0, nullptr, 0, nullptr);
    if (remembered) gDisplay->SetPalette(remembered);
}

void ShutdownGameView() {
    delete gViewBandRaster;
    gViewBandRaster = nullptr;
    if (gHud) gHud->Unload();
}

// Centres the cropped view in the client area and gives the camera its render and display sizes. A
// client area of 640 by 480 at preset 4 (0.5) becomes 320 by 240 at offset 160, 120, and half
// resolution renders that as 160 by 120. Without a display or an active view nothing is laid out,
// but an index the caller has already changed stays changed.
void ApplyViewSize() {
    if (!gDisplay || !gActiveView) return;
    // An accelerated display is held at full size and full resolution, so the indices may differ
    // afterwards from what the caller set.
    if (Accelerated()) gViewCropPreset = gRenderResolution = 0;
    const float* factors = kViewCropFactors[gViewCropPreset];
    // The product of the single-precision factor is truncated before it is rounded to single
    // precision (a 640-wide area at 0.7 is 447 wide).
    const int32_t W = int32_t(double(gClientWidth) * double(factors[0]));
    const int32_t H = int32_t(double(gClientHeight) * double(factors[1]));
    const int32_t X = gClientWidth / 2 - W / 2;
    const int32_t Y = gClientHeight / 2 - H / 2;
    gActiveView->SetDisplayOffset(X, Y);
    const float resolution = kRenderResolutionFactors[gRenderResolution];
    gViewWidth = int32_t(double(W) * double(resolution));
    gViewHeight = int32_t(double(H) * double(resolution));
    gActiveView->SetViewSize(gViewWidth, gViewHeight, 60.0f);
    gActiveView->SetDisplaySize(W, H);
    // The old rectangle is withdrawn before gViewScreenRect is overwritten, since its position is
    // read from there.
    RemoveDirtyRect(gViewScreenRect.x, gViewScreenRect.y, gViewScreenRect.width,
                    gViewScreenRect.height);
    gViewScreenRect = {X, Y, W, H};
    gMessagesOverView = gMessageList ? gMessageList->SetViewRect(X, Y, W, H) : 0;
    AddDirtyRect(X, Y, W, H);
    TakeDirtyEraseRect();
    SetRefreshRect(GetDirtyUnion());
    DrawViewSurround();
}

void ShrinkView() {
    if (gViewCropPreset >= kViewCropPresetCount - 1) return;
    ++gViewCropPreset;
    ApplyViewSize();
    // Copied after ApplyViewSize, which may have reset the preset to 0, so gCropping holds the
    // preset in effect.
    gCropping = gViewCropPreset;
}

void GrowView() {
    if (gViewCropPreset <= 0) return;
    --gViewCropPreset;
    ApplyViewSize();
    gCropping = gViewCropPreset;
}

// Ignores a preset outside 0 to 6 and, unlike ShrinkView and GrowView, leaves gCropping alone.
void SetViewCrop(int32_t preset) {
    if (preset < 0 || preset >= kViewCropPresetCount) return;
    gViewCropPreset = preset;
    ApplyViewSize();
}

// Index 0 is full resolution, so raising the resolution lowers the index.
void RaiseRenderResolution() {
    if (gRenderResolution <= 0) return;
    --gRenderResolution;
    ApplyViewSize();
}

void LowerRenderResolution() {
    if (gRenderResolution >= 1) return;
    ++gRenderResolution;
    ApplyViewSize();
}

void SetFullRenderResolution() {
    gRenderResolution = 0;
    ApplyViewSize();
}

void SetHalfRenderResolution() {
    gRenderResolution = 1;
    ApplyViewSize();
}

void UpdateViewDirtyRect() {
    SetRefreshRect(GetDirtyUnion());
}

// Repaints the surroundings of the view on the front raster, then copies them to the draw raster
// so that both agree. On an accelerated display both pointers are gFrameRaster, so the fill and
// the copy are skipped and only the HUD is drawn.
void DrawViewSurround() {
    if (gColourDepthPause || !gDisplay || !gDisplay->GetWindow() || !gGameViewActive) return;
    gSurroundColour = gDisplay->MakeColor(64, 64, 64);
    Pixmap* draw;
    Pixmap* front;
    if (Accelerated()) {
        draw = front = gFrameRaster;
    } else {
        draw = gDisplay->GetDrawRaster();
        front = gDisplay->GetFrontRaster();
        if (front && gViewCropPreset > 0) {
            front->FillRect(gSurroundColour, 0, 0, gClientWidth, gClientHeight);
            if (gMessageList) gMessageList->Draw(front, 1);
        }
    }
    if (gHud) gHud->DrawAll(front);
    if (front && draw && front != draw) front->StretchTo(draw, 0, 0, 0, 0, 0, 0, 0, 0);
}

int PresentGameView(ViewCamera* view, Pixmap* target) {
    if (!view || !target) return 0;
    int erased = 0;
    if (gViewCropPreset > 0) {
        const Overlays o = CurrentOverlays();
        // A shown high score box clears the whole target and leaves a pending erase rectangle for
        // a later frame. Otherwise the pending one is filled and becomes the refresh rectangle, so
        // that the copy to the front covers it. With neither, open panels still need the refresh
        // rectangle cleared of what was drawn there before.
        if (HighScoreShown(o)) {
            target->FillRect(gSurroundColour, 0, 0, target->width, target->height);
        } else if (const ScreenRect* erase = TakeDirtyEraseRect()) {
            SetRefreshRect(*erase);
            target->FillRect(gSurroundColour, erase->x, erase->y, erase->width, erase->height);
            erased = 1;
        } else if (GetPanelCount() > 0 && gViewRefreshRect) {
            target->FillRect(gSurroundColour, gViewRefreshRect->x, gViewRefreshRect->y,
                             gViewRefreshRect->width, gViewRefreshRect->height);
        }
    }
    if (gDisplay && gDisplay->depth <= 8) {
        view->PresentTo(target);
    } else {
        HDC dc = target->GetDC();
        view->PresentTo(dc);
        target->ReleaseDC();
    }
    return erased;
}

// Chooses the rasters for messages and panels, draws them, refreshes the HUD and brings the result
// to the front. The presented flag records that the image already lies on the draw raster: the end
// then copies from that raster, and otherwise puts the image directly on the front one. Every path
// returns 0.
int RenderGameFrame(HWND window, const RECT*) {
    if (!gAppActive || !gDisplay || !gDisplay->GetWindow()) return 0;
    const Overlays o = CurrentOverlays();
    // A visible high score box counts as an overlay even when the panel count is 0.
    const bool overlays = GetPanelCount() > 0 || HighScoreShown(o);
    if (gActiveView) gActiveView->Draw(3, window, nullptr);
    Pixmap* draw = gDisplay->GetDrawRaster();
    Pixmap* front = gDisplay->GetFrontRaster();
    Pixmap* messages = nullptr;
    Pixmap* panels = nullptr;
    bool presented = false;
    int eraseFlag = 0;
    auto present = [&]() {
        eraseFlag = PresentGameView(gActiveView, draw);
        presented = true;
    };
    auto eraseStep = [&]() {
        if (gMessageList) gMessageList->EraseOutsideView(front, 0);
    };
    const bool either = overlays || gMessagesOverView;
    if (Accelerated()) {
        messages = panels = gFrameRaster;
    } else if (gDisplay->depth > 8) {
        if (gViewCropPreset == 0) {
            present();
            messages = panels = draw;
        } else if (!either) {
            present();
            eraseStep();
            messages = panels = front;
        } else {
            present();
            eraseStep();
            present();
            messages = panels = draw;
        }
    } else if (gViewCropPreset == 0) {
        if (gRenderResolution == 0) {
            // What is drawn into the view's own pixmap reaches the screen together with the image,
            // in the PresentGameView call near the end.
            messages = panels = gActiveView ? gActiveView->pixmap : nullptr;
        } else if (!overlays) {
            // Messages drawn into a half-size pixmap would be enlarged with it. The top of the
            // view is therefore enlarged into the band first and the messages go on that: a band
            // of 66 rows takes the top 33 rows of the pixmap.
            if (gActiveView && gActiveView->pixmap && gViewBandRaster)
                gActiveView->pixmap->StretchTo(gViewBandRaster, 0, 0, gViewBandRaster->width,
                                               gViewBandHeight, 0, 0, gViewBandRaster->width / 2,
                                               gViewBandHeight / 2);
            messages = gViewBandRaster;
            panels = front;
        } else {
            present();
            messages = panels = draw;
        }
    } else if (!either) {
        eraseStep();
        messages = panels = front;
    } else {
        eraseStep();
        // With overlays, image, messages and panels are put together on the draw raster, and the
        // front raster receives them in one copy.
        present();
        messages = panels = draw;
    }
    TakeExpiredScoreMessage(o);
    if (gMessageList && messages) gMessageList->Draw(messages, 0);
    if (overlays)
        for (Panel* panel : o.panels)
            if (panel && panels) panel->Draw(panels);
    const uint32_t now = ElapsedMilliseconds();
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
    // is 32.
    const uint32_t dt = now - gLastHudRefresh;
    // An accelerated display flips between buffers, so a HUD refresh is repeated in the following
    // frame to reach the other one.
    if (gHudRedrawPending) {
        if (gHud) gHud->Refresh(gFrameRaster, 1);
        gHudRedrawPending = 0;
    } else if (dt >= uint32_t(gPanelUpdateMs)) {
        gLastHudRefresh = now;
        Pixmap* hudTarget = Accelerated() ? gFrameRaster : front;
        if (gHud) gHud->Refresh(hudTarget, 0);
        if (Accelerated()) gHudRedrawPending = 1;
        RefreshRacePlace();
    }
    if (Accelerated()) {
        // The viewport spans all 480 rows for the flip and returns to 380 before the next frame is
        // drawn.
        if (gActiveView) port::rwl::RwlSetCameraViewport(gActiveView->camera, 0, 0, 640, 480);
        gDisplay->Flip();
        if (gActiveView) port::rwl::RwlSetCameraViewport(gActiveView->camera, 0, 0, 640, 380);
        return 0;
    }
    if (!presented) {
        // Both rasters can be null and would then compare equal, hence the separate test of
        // gViewBandRaster.
        if (front && messages == gViewBandRaster && gViewBandRaster && gActiveView &&
            gActiveView->pixmap) {
            gViewBandRaster->CopyTo(front, 0, 0, 0, 0, gViewBandRaster->width, gViewBandHeight);
            // The rest of the half-size pixmap goes below the band. With a front raster of 480
            // rows, a HUD of 100 and a band of 66, h is 314, and the source is 157 rows from row
            // 33, ending at row 190, half of 380.
            const int32_t h = front->height - gHudHeight - gViewBandHeight;
            gActiveView->pixmap->StretchTo(front, 0, gViewBandHeight, front->width, h, 0,
                                           gViewBandHeight / 2, front->width / 2, h / 2);
        } else {
            eraseFlag = PresentGameView(gActiveView, front);
        }
    } else if (front && draw) {
        if (HighScoreShown(o))
            draw->CopyTo(front, 0, 0, 0, 0, gClientWidth, gClientHeight);
        else if (gViewRefreshRect)
            draw->CopyTo(front, gViewRefreshRect->x, gViewRefreshRect->y, gViewRefreshRect->x,
                         gViewRefreshRect->y, gViewRefreshRect->width, gViewRefreshRect->height);
    }
    // PresentGameView had made the erased area the refresh rectangle for this frame's copy; the
    // dirty union takes over for the next one.
    if (eraseFlag) SetRefreshRect(GetDirtyUnion());
    return 0;
}

// Returns 1 only when the mode has changed. The two modes are compared as truth values, so any
// nonzero request means full screen, and asking for the current mode does nothing.
int SetFullScreen(int fullScreen, int save) {
    if (!gDisplay || !gDisplay->GetWindow()) return 0;
    if ((gDisplay->IsFullScreen() != 0) == (fullScreen != 0)) return 0;
    if (!gDisplay->SetFullScreen(fullScreen)) {
        // A refused switch to full screen goes back to the window; nothing else changes.
        if (fullScreen) gDisplay->SetFullScreen(0);
        return 0;
    }
    CopyScreenRect();
    gFullScreen = fullScreen ? 1 : 0;
    // A save that fails is tried once more; the result is not reported.
    if (save && !SaveSettings()) SaveSettings();
    // Screen 17 counts as part of a match only when gReturnScreenId is 8 or 9.
    const bool inMatch = gScreenId == 8 || gScreenId == 9 ||
                         (gScreenId == 17 && (gReturnScreenId == 8 || gReturnScreenId == 9));
    if (inMatch) {
        if (fullScreen)
            gDisplay->HideCursor();
        else
            gDisplay->ShowCursor();
    }
    PaintMainWindow(gMainWindow);
    return 1;
}

void OnWindowMove(HWND, int x, int y) {
    if (!gDisplay) {
        UpdateMouseCapture();
        return;
    }
    if (!gDisplay->GetWindow()) {
        // The display has no window yet, so the move is posted again for a later pass. The
        // coordinates are packed as Windows sends them, with y in the high 16 bits; x is masked so
        // that a negative value does not spill into y. An x of -4 and a y of 30 give 0x001EFFFC.
        PostMessage(gMainWindow, WM_MOVE, 0, LPARAM((uint32_t(y) << 16) | (uint32_t(x) & 0xFFFF)));
        return;
    }
    gDisplay->UpdateScreenRect();
    CopyScreenRect();
    UpdateMouseCapture();
}

void OnActivateApp(HWND, int active, uint32_t) {
    if (!active) {
        gAppActive = 0;
        // The argument follows the active state: 0 on losing activation, 1 on regaining it.
        SuspendMusicAndForces(0);
        UpdateMouseCapture();
        return;
    }
    // The mode is restored before gAppActive is set, because RenderGameFrame draws nothing while
    // that is 0.
    if (gDisplay && gDisplay->IsFullScreen()) gDisplay->RestoreMode();
    gAppActive = 1;
    SuspendMusicAndForces(1);
    UpdateMouseCapture();
}
