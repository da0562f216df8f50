/*
 * Checks the shared dirty-rectangle list and the DirectDraw displays built on it: opening in a
 * window, switching to full screen and back, presenting, flipping, and recovering from lost
 * surfaces. The tests steer an emulated driver through GetDriverConfig and calls such as
 * FailFlips, then read back pixels, message boxes, mode attempts and frame counts. Settings that
 * affect opening must be made before Make, those that affect a later switch after it. Drawing goes
 * into the back raster, Present copies it to the front, and only a full-screen display has a chain
 * to flip.
 */
#include "platform/display/directDrawErrorText.h"
#include "platform/display/displayDevice.h"
#include "platform/display/fullScreenDisplay.h"
#include "platform/display/palettedDisplay.h"
#include "platform/displayFixture.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace port::ddraw;
using port::win32::GetShownBox;
using port::win32::ShownBoxCount;
using testsupport::DisplayTest;

namespace {

// --- dirty rectangles -----------------------------------------------------------------

class DirtyRects : public ::testing::Test {
protected:
    // The list and its erase rectangle are shared by the whole program. Taking the erase rectangle
    // throws away one that an earlier test left pending, which would otherwise be handed out here.
    void SetUp() override {
        ClearDirtyRects();
        TakeDirtyEraseRect();
        port::win32::ResetShownBoxes();
    }
};

TEST_F(DirtyRects, UnionAndOverflow) {
    AddDirtyRect(10, 10, 20, 20);
    AddDirtyRect(40, 5, 10, 10);
    // The union runs from the smallest left and top, 10 and 5, to the largest right and bottom:
    // max(30, 50) = 50 and max(30, 15) = 30. That makes it 40 wide and 25 high.
    ScreenRect u = GetDirtyUnion();
    EXPECT_EQ(u.x, 10);
    EXPECT_EQ(u.y, 5);
    EXPECT_EQ(u.width, 40);
    EXPECT_EQ(u.height, 25);
    AddDirtyRect(0, 0, 1, 1);
    AddDirtyRect(1, 1, 1, 1);
    AddDirtyRect(2, 2, 1, 1);
    // Five entries fill the list without complaint; the sixth below is dropped, the count stays at
    // five and one message box appears.
    EXPECT_EQ(DirtyRectCount(), 5);
    EXPECT_EQ(ShownBoxCount(), 0);
    AddDirtyRect(3, 3, 1, 1);
    EXPECT_EQ(DirtyRectCount(), 5);
    ASSERT_EQ(ShownBoxCount(), 1);
    EXPECT_EQ(GetShownBox(0).caption, "Internal error");
    EXPECT_EQ(GetShownBox(0).text,
              "Dirty rectangle overflow.  This should not be able to happen!!");
    // The union starts at 0 because of the third rectangle, so the entries added before the
    // overflow are still there.
    EXPECT_EQ(GetDirtyUnion().x, 0);
}

TEST_F(DirtyRects, EraseRectangleIsHandedOutOnce) {
    AddDirtyRect(10, 10, 20, 20);
    AddDirtyRect(40, 5, 10, 10);
    RemoveDirtyRect(1, 2, 3, 4); // not listed: nothing
    EXPECT_EQ(TakeDirtyEraseRect(), nullptr);
    // A removal that finds its entry leaves the union as it was before the removal, (10, 5) with
    // 40 x 25, waiting as the erase rectangle. The union of what remains is only the 20 x 20
    // entry.
    RemoveDirtyRect(40, 5, 10, 10);
    EXPECT_EQ(GetDirtyUnion().width, 20);
    RemoveDirtyRect(10, 10, 20, 20); // the first erase rectangle stays pending
    // Taking the rectangle also uses it up: the next call returns null until another listed entry
    // is removed.
    const ScreenRect* erase = TakeDirtyEraseRect();
    ASSERT_NE(erase, nullptr);
    EXPECT_EQ(erase->x, 10);
    EXPECT_EQ(erase->y, 5);
    EXPECT_EQ(erase->width, 40);
    EXPECT_EQ(erase->height, 25);
    EXPECT_EQ(TakeDirtyEraseRect(), nullptr);
    EXPECT_EQ(DirtyRectCount(), 0);
    ScreenRect u = GetDirtyUnion();
    // The bitwise or is zero only if all four values are zero, so an empty list gives an empty
    // union at the origin.
    EXPECT_EQ(u.x | u.y | u.width | u.height, 0);
}

TEST(DisplayIcons, ResourceBySize) {
    EXPECT_EQ(ChooseIconResource(32, 32), 116);
    EXPECT_EQ(ChooseIconResource(16, 16), 119);
    // Only 32 x 32 and 16 x 16 have their own icon among the sizes tried; the larger 48 and the
    // in-between 24 both get 120.
    EXPECT_EQ(ChooseIconResource(48, 48), 120);
    EXPECT_EQ(ChooseIconResource(24, 24), 120);
}

TEST(DirectDrawErrors, Texts) {
    EXPECT_STREQ(DirectDrawErrorText(DDERR_SURFACELOST),
                 "surface is gone(surface should have Restore called on it)");
    EXPECT_STREQ(DirectDrawErrorText(DDERR_GENERIC), "Generic failure");
    // An unknown code still yields a text and not null, so the result can be put straight into a
    // message.
    EXPECT_STREQ(DirectDrawErrorText(12345), "Unknown Error");
}

// --- the DirectDraw display -------------------------------------------------------------------

TEST_F(DisplayTest, WindowedDisplayAtTheDesktopDepth) {
    PalettedDisplay* d = Make(16);
    ASSERT_TRUE(d->open);
    EXPECT_EQ(d->kind, kDisplayDirectDraw);
    EXPECT_EQ(d->depth, 16);
    EXPECT_FALSE(d->IsFullScreen());
    port::win32::RECT client{};
    // The client area has to have the requested size; the window itself may be larger by its frame
    // and caption.
    ASSERT_TRUE(port::win32::GetClientRect(d->GetWindow(), &client));
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 480);
    ASSERT_NE(d->GetDrawRaster(), nullptr);
    EXPECT_TRUE(d->GetDrawRaster()->valid);
    EXPECT_TRUE(d->GetFrontRaster()->valid);
    EXPECT_EQ(d->MakeColor(255, 0, 0), 0xF800u);
    // The 5-6-5 format keeps the upper five bits of red, and 7 >> 3 is 0, so the small red part
    // vanishes and pure green remains.
    EXPECT_EQ(d->MakeColor(7, 255, 0), 0x07E0u);
}

TEST_F(DisplayTest, WindowedBaseOwnsOnlyTheWindow) {
    GetDriverConfig().desktopDepth = 8;
    ApplyDriverConfig();
    port::win32::HWND window = nullptr;
    {
        // The display lives in its own block so that its destructor runs before the last check,
        // which expects the window to be gone.
        WindowedDisplay d(nullptr, testsupport::TestWindowProc, nullptr, nullptr, 320, 200);
        ASSERT_TRUE(d.open);
        EXPECT_EQ(d.kind, kDisplayWindowed);
        EXPECT_EQ(d.depth, 8);
        // Without DirectDraw there is nothing to draw into, so callers of this base class must be
        // ready for a null raster and a null palette.
        EXPECT_EQ(d.GetDrawRaster(), nullptr);
        EXPECT_EQ(d.CreatePalette(0, 0, nullptr, nullptr), nullptr);
        EXPECT_EQ(d.CursorOverlaps(0, 0, 1, 1), 1);
        d.Invalidate();
        d.Clear();
        int32_t l = 0, t = 0, r = 0, b = 0;
        ASSERT_EQ(d.GetScreenRect(&l, &t, &r, &b), 1);
        EXPECT_GT(r - l, 0);
        // The handle is copied out because the display cannot be asked for it after the block
        // ends.
        window = d.GetWindow();
        ASSERT_TRUE(port::win32::IsWindow(window));
    }
    EXPECT_FALSE(port::win32::IsWindow(window));
}

TEST_F(DisplayTest, TheScreenPictureFollowsAMovedWindow) {
    PalettedDisplay* d = Make(16);
    port::win32::SetWindowPos(d->GetWindow(), nullptr, 50, 60, 0, 0,
                              port::win32::SWP_NOSIZE | port::win32::SWP_NOZORDER);
    // The stored rectangle is refreshed explicitly after the move; Present needs it to put the
    // picture at the window's new place.
    d->UpdateScreenRect();
    // The expected corner is the client area's (0, 0) in screen coordinates, so the window's frame
    // does not enter the comparison.
    port::win32::POINT origin{0, 0};
    port::win32::ClientToScreen(d->GetWindow(), &origin);
    EXPECT_EQ(d->screenRect.left, origin.x);
    EXPECT_EQ(d->screenRect.top, origin.y);
    EXPECT_EQ(d->screenRect.right - d->screenRect.left, 640);
    d->GetDrawRaster()->FillRect(0x07E0, 0, 0, 0, 0);
    ASSERT_EQ(d->Present(), 1);
    EXPECT_EQ(d->GetFrontRaster()->GetPixel(0, 0), 0x07E0u);
    EXPECT_EQ(d->GetFrontRaster()->GetPixel(639, 479), 0x07E0u);
    port::image::RgbImage shown = Shown();
    ASSERT_EQ(shown.width, 640);
    // Byte 1 is the green part of the first pixel; the full six green bits of 0x07E0 widen to 255.
    EXPECT_EQ(shown.rgb[1], 255);
}

TEST_F(DisplayTest, PicturesReachTheWindowOutsideHeadlessRuns) {
    PalettedDisplay* d = Make(16);
    d->GetDrawRaster()->FillRect(0xF800, 0, 0, 0, 0);
    // The window's texture path runs on the dummy video driver too.
    setenv("VESKER_HEADLESS", "0", 1);
    const int shown = PresentCount();
    EXPECT_EQ(d->Present(), 1);
    PresentIfChanged();
    // Both scaling options are turned on between the two frames, so each way of drawing the
    // picture runs once.
    GetDriverConfig().linearFilter = true;
    GetDriverConfig().integerScale = true;
    EXPECT_EQ(d->SetFullScreen(1), 1);
    d->GetDrawRaster()->FillRect(0x001F, 0, 0, 0, 0);
    EXPECT_EQ(d->Present(), 1);
    PresentIfChanged();
    // The environment belongs to the whole process, so headless running is switched on again for
    // the tests that follow.
    setenv("VESKER_HEADLESS", "1", 1);
    // Only the two Present calls count as new frames; neither PresentIfChanged nor the switch to
    // full screen adds one.
    EXPECT_EQ(PresentCount(), shown + 2);
}

TEST_F(DisplayTest, Desktop555AndEightBitColours) {
    GetDriverConfig().rgb555 = true;
    PalettedDisplay* d = Make(16);
    EXPECT_EQ(d->MakeColor(255, 0, 0), 0x7C00u);
    // The first display is removed before the driver's format changes, so that no open display
    // spans two settings; the global pointer is cleared first so that it does not dangle.
    gDisplay = nullptr;
    display.reset();
    GetDriverConfig().rgb555 = false;
    d = Make(8);
    EXPECT_EQ(d->depth, 8);
    EXPECT_EQ(d->MakeColor(255, 255, 255), 0u) << "no palette yet";
}

// One row of the mode table: modes are those the driver offers, tried are the attempts expected in
// order, including the one that succeeds, and result is the mode the display must end up in.
struct FallbackCase {
    const char* name;
    std::vector<DisplayModeSpec> modes;
    int width, height, depth;
    std::vector<DisplayModeSpec> tried;
    DisplayModeSpec result;
};

class ApplyModeFallback : public DisplayTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(ApplyModeFallback, TriesModesInOrder) {
    const FallbackCase& c = GetParam();
    PalettedDisplay* d = Make(16);
    // The list is narrowed only after the window is open, and the attempts are cleared, so that
    // just those made by ApplyMode are compared.
    GetDriverConfig().modes = c.modes;
    ClearModeAttempts();
    ASSERT_EQ(d->ApplyMode(c.width, c.height, c.depth, 1), 1);
    const auto& tried = ModeAttempts();
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(tried.size(), c.tried.size());
    for (std::size_t i = 0; i < tried.size(); ++i) {
        EXPECT_EQ(tried[i].width, c.tried[i].width) << i;
        EXPECT_EQ(tried[i].height, c.tried[i].height) << i;
        EXPECT_EQ(tried[i].bitsPerPixel, c.tried[i].bitsPerPixel) << i;
    }
    EXPECT_EQ(d->width, c.result.width);
    EXPECT_EQ(d->height, c.result.height);
    EXPECT_EQ(d->depth, c.result.bitsPerPixel);
    EXPECT_EQ(CurrentDisplayMode().bitsPerPixel, c.result.bitsPerPixel);
    EXPECT_TRUE(d->IsFullScreen());
}

// The requested mode comes first, then 640 x 480 at the requested depth, then 640 x 480 at the
// other depth. A request for 800 x 600 x 16 on a driver with only 640 x 480 x 8 thus takes three
// attempts, while a request for 640 x 480 x 8 has no smaller size to try and goes straight to 16
// bits.
INSTANTIATE_TEST_SUITE_P(
    Modes, ApplyModeFallback,
    ::testing::Values(
        FallbackCase{"Exact", {{800, 600, 16}}, 800, 600, 16, {{800, 600, 16}}, {800, 600, 16}},
        FallbackCase{"SmallerSize",
                     {{640, 480, 16}, {640, 480, 8}},
                     800,
                     600,
                     16,
                     {{800, 600, 16}, {640, 480, 16}},
                     {640, 480, 16}},
        FallbackCase{"EightBits",
                     {{640, 480, 8}},
                     800,
                     600,
                     16,
                     {{800, 600, 16}, {640, 480, 16}, {640, 480, 8}},
                     {640, 480, 8}},
        FallbackCase{"EightFailsThenSixteen",
                     {{640, 480, 16}},
                     640,
                     480,
                     8,
                     {{640, 480, 8}, {640, 480, 16}},
                     {640, 480, 16}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, FailedModeSwitchFailsHonestlyAndDetachesTheRasters) {
    PalettedDisplay* d = Make(16);
    // The only mode on offer is not among those the fallback tries, so each attempt fails.
    GetDriverConfig().modes = {{320, 200, 8}};
    EXPECT_EQ(d->SetFullScreen(1), 0);
    EXPECT_EQ(d->open, 0);
    // The raster object outlives its surface: callers may still hold the pointer, so it is marked
    // invalid and its surface pointer cleared.
    auto* back = static_cast<DdrawPixmap*>(d->GetDrawRaster());
    EXPECT_FALSE(back->valid);
    EXPECT_EQ(back->surface, nullptr);
    EXPECT_EQ(d->primarySurface, nullptr);
    // Drawing on a detached raster must do nothing and reading must give 0, without touching the
    // missing surface.
    back->FillRect(1, 0, 0, 0, 0);
    back->SetPixel(1, 3, 3);
    EXPECT_EQ(back->GetPixel(3, 3), 0u);
    EXPECT_EQ(d->Present(), 0);
}

// The caller of a failed switch to full screen falls back to a window; that must bring the
// display back, with the desktop's video mode, whichever step of the switch failed.
TEST_F(DisplayTest, WindowFallbackAfterAFailedSwitchOpensTheDisplayAgain) {
    struct Case {
        const char* name;
        std::vector<DisplayModeSpec> modes;
        HRESULT primaryResult;
    };
    // The two cases fail at different steps: the first finds no video mode at all, the second has
    // its mode but cannot create the primary surface. Both must leave the display in a state from
    // which a window can be opened.
    for (const Case& c : {Case{"NoMode", {{320, 200, 8}}, DD_OK},
                          Case{"NoScreenSurface", {{640, 480, 16}}, DDERR_OUTOFMEMORY}}) {
        SCOPED_TRACE(c.name);
        PalettedDisplay* d = Make(16);
        GetDriverConfig().modes = c.modes;
        GetDriverConfig().primaryResult = c.primaryResult;
        ASSERT_EQ(d->SetFullScreen(1), 0);
        ASSERT_EQ(d->open, 0);
        // Creating surfaces has to work again before the return to a window, which needs a new
        // primary surface too.
        GetDriverConfig().primaryResult = DD_OK;
        EXPECT_EQ(d->SetFullScreen(1), 0) << "only the way back to a window is offered";
        ASSERT_EQ(d->SetFullScreen(0), 1);
        EXPECT_EQ(d->open, 1);
        EXPECT_FALSE(d->IsFullScreen());
        // The failed switch may already have changed the video mode, so the way back has to
        // restore the desktop's size and depth as well as the window.
        EXPECT_EQ(CurrentDisplayMode().width, GetDriverConfig().desktopWidth);
        EXPECT_EQ(CurrentDisplayMode().bitsPerPixel, 16);
        Pixmap* back = d->GetDrawRaster();
        ASSERT_TRUE(back->valid);
        back->FillRect(0x1234, 0, 0, 4, 4);
        EXPECT_EQ(back->GetPixel(3, 3), 0x1234u);
        EXPECT_EQ(d->Present(), 1);
        // And a later switch with a mode that exists works again.
        GetDriverConfig().modes = {{640, 480, 16}};
        EXPECT_EQ(d->SetFullScreen(1), 1);
        EXPECT_EQ(d->Flip(), 1);
        // Each case starts afresh: the display is destroyed before the driver settings are reset
        // for the next one.
        display.reset();
        gDisplay = nullptr;
        ResetDriverConfig();
    }
}
TEST_F(DisplayTest, SetFullScreenInTheCurrentStateTouchesNothing) {
    PalettedDisplay* d = Make(16);
    ClearModeAttempts();
    // The pointer is kept to show that a call for the current state does not rebuild the surfaces;
    // it is read again after the real switch, which may replace them.
    IDirectDrawSurface* primary = d->primarySurface;
    EXPECT_EQ(d->SetFullScreen(0), 1);
    EXPECT_EQ(d->primarySurface, primary);
    ASSERT_EQ(d->SetFullScreen(1), 1);
    EXPECT_EQ(ModeAttempts().size(), 1u);
    primary = d->primarySurface;
    EXPECT_EQ(d->SetFullScreen(1), 1);
    EXPECT_EQ(d->primarySurface, primary);
    // Still one attempt: repeating the request does not set the video mode a second time.
    EXPECT_EQ(ModeAttempts().size(), 1u);
    ASSERT_EQ(d->SetFullScreen(0), 1);
    EXPECT_FALSE(d->IsFullScreen());
    EXPECT_EQ(CurrentDisplayMode().width, GetDriverConfig().desktopWidth);
}

TEST_F(DisplayTest, PresentWhileReleasedCopiesNothing) {
    PalettedDisplay* d = Make(16);
    ASSERT_EQ(d->Present(), 1);
    const int shown = PresentCount();
    d->ReleaseScreen();
    EXPECT_EQ(d->OwnsScreen(), 0);
    EXPECT_EQ(d->Present(), 0);
    EXPECT_EQ(PresentCount(), shown);
    // While the screen is released, drawing is directed to the front raster; taking the screen
    // back makes the back raster the target again.
    EXPECT_EQ(d->GetDrawRaster(), d->GetFrontRaster());
    // The 0 is no failure: the next check shows the screen was taken back. With an argument of 1,
    // as in the following test, the call returns 1.
    EXPECT_EQ(d->AcquireScreen(0), 0);
    EXPECT_EQ(d->GetDrawRaster(), static_cast<Pixmap*>(d->backRaster));
}

TEST_F(DisplayTest, AcquiringTheScreenCanTakeItsPicture) {
    PalettedDisplay* d = Make(16);
    // Painted straight onto the front, so the back raster can get this colour only through the
    // copy made on acquiring.
    d->GetFrontRaster()->FillRect(0x1234, 0, 0, 0, 0);
    d->ReleaseScreen();
    EXPECT_EQ(d->AcquireScreen(1), 1);
    // The last pixel is read to show that the copy covers the full 640 x 480 picture.
    EXPECT_EQ(d->backRaster->GetPixel(639, 479), 0x1234u);
    EXPECT_EQ(d->AcquireScreen(1), 1) << "already owned: nothing copied";
}

TEST_F(DisplayTest, LostPrimaryIsRestoredOnceForTheCopy) {
    PalettedDisplay* d = Make(16);
    LoseAllSurfaces();
    // Present finds the primary lost, restores it and still delivers the frame, so the caller
    // notices nothing.
    EXPECT_EQ(d->Present(), 1);
    EXPECT_EQ(d->primarySurface->IsLost(), DD_OK);
    LoseAllSurfaces();
    // With the single restore attempt made to fail, the copy gives up and reports 0 instead of
    // trying again.
    FailRestores(1);
    EXPECT_EQ(d->CopyBackToScreen(), 0);
    // A raster over a lost surface restores it and drops the drawing.
    d->GetFrontRaster()->FillRect(0x1234, 0, 0, 4, 4);
    EXPECT_EQ(d->primarySurface->IsLost(), DD_OK);
    // The surface is usable again but the fill was not repeated, so the pixel is 0 and not 0x1234;
    // whoever draws has to paint again after a loss.
    EXPECT_EQ(d->GetFrontRaster()->GetPixel(0, 0), 0u);
}

TEST_F(DisplayTest, FlipReportsFailure) {
    PalettedDisplay* d = Make(16);
    EXPECT_EQ(d->Flip(), 0) << "a window has no flip chain";
    ASSERT_EQ(d->SetFullScreen(1), 1);
    EXPECT_EQ(d->Flip(), 1);
    // Only a lost surface leads to a restore and a second flip. Another error is reported at once,
    // as is a restore that fails.
    FailFlips(1, DDERR_GENERIC);
    EXPECT_EQ(d->Flip(), 0);
    LoseAllSurfaces();
    EXPECT_EQ(d->Flip(), 1);
    LoseAllSurfaces();
    FailRestores(1);
    EXPECT_EQ(d->Flip(), 0);
}

TEST_F(DisplayTest, CursorOverlapAndDrawingAroundTheCursor) {
    PalettedDisplay* d = Make(16);
    port::win32::SetCursorPos(100, 100);
    const int w = d->cursorWidth;
    ASSERT_GT(w, 0);
    // The cursor covers columns 100 to 100 + w - 1. A width of 11 from 90 reaches column 100 and
    // touches it; a width of 10 from 89 ends at 98 and does not.
    EXPECT_EQ(d->CursorOverlaps(100 - 10, 100, 10 + 1, 1), 1);
    EXPECT_EQ(d->CursorOverlaps(100 - 11, 100, 10, 1), 0);
    EXPECT_EQ(d->CursorOverlaps(100 + w - 1, 100, 5, 5), 1);
    // Column 100 + w is the first one past the cursor, so the right edge is exclusive.
    EXPECT_EQ(d->CursorOverlaps(100 + w, 100, 5, 5), 0);
    ASSERT_EQ(d->SetFullScreen(1), 1);
    const int count = d->cursorShowCount;
    ASSERT_GE(count, 0);
    d->BeginRasterDraw(d->backRaster, nullptr, 100, 100, 10, 10);
    EXPECT_EQ(d->cursorHiddenForDrawing, 0) << "the back raster never hides the cursor";
    EXPECT_EQ(d->cursorShowCount, count);
    // The front raster is what the user sees, so drawing under the cursor has to hide it first, or
    // the cursor's saved background and the new drawing would mix.
    d->BeginRasterDraw(d->frontRaster, nullptr, 100, 100, 10, 10);
    EXPECT_EQ(d->cursorHiddenForDrawing, 1);
    EXPECT_LT(d->cursorShowCount, count);
    // Must follow BeginRasterDraw: it undoes the hiding and brings the show count back to its
    // earlier value.
    d->EndRasterDraw();
    EXPECT_EQ(d->cursorShowCount, count);
}

TEST_F(DisplayTest, ShowMessageIsBoundedAndTakesTheScreenBack) {
    PalettedDisplay* d = Make(16);
    std::string longText(300, 'x');
    d->ShowMessage("%s", longText.c_str());
    ASSERT_EQ(ShownBoxCount(), 1);
    EXPECT_EQ(GetShownBox(0).caption, "Message");
    // Of 300 characters 199 arrive, so a long text is cut and does not run past the message
    // buffer.
    EXPECT_EQ(GetShownBox(0).text.size(), 199u);
    // The mask picks the icon bits out of the box type and leaves out the buttons.
    EXPECT_EQ(GetShownBox(0).type & 0xF0, port::win32::MB_ICONSTOP);
    EXPECT_EQ(d->OwnsScreen(), 1);
}

TEST_F(DisplayTest, UnsupportedPrimaryModeShowsItsBox) {
    GetDriverConfig().primaryResult = DDERR_UNSUPPORTEDMODE;
    // Make returns an object even if opening fails, so callers have to test open and not the
    // pointer.
    PalettedDisplay* d = Make(16);
    EXPECT_EQ(d->open, 0);
    ASSERT_EQ(ShownBoxCount(), 1);
    EXPECT_EQ(GetShownBox(0).text, "Your DirectDraw Driver Does Not Support This Display Mode");
    EXPECT_EQ(GetShownBox(0).caption, "Error");
}

TEST_F(DisplayTest, NoDirectDrawLeavesTheDisplayClosed) {
    GetDriverConfig().createResult = DDERR_NODIRECTDRAWHW;
    PalettedDisplay* d = Make(16);
    EXPECT_EQ(d->open, 0);
    EXPECT_EQ(d->Present(), 0);
    EXPECT_EQ(d->LoadPixmap("x.bmp", 0, 0), nullptr);
    // A missing driver closes the display silently, unlike the unsupported mode above, which shows
    // a box; the caller has to report it.
    EXPECT_EQ(ShownBoxCount(), 0);
}

} // namespace
