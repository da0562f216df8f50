/*
 * Draws known pixel values through the DirectDraw, GDI and camera-image calls and reads them back,
 * either by locking a surface or from the last presented frame. Fixture tests get their surfaces
 * from helpers that record them, and TearDown releases those before the DirectDraw object and then
 * expects no live objects. The driver configuration and the presentation count are shared by the
 * whole process, so the configuration is reset around each DirectDraw test and counts are compared
 * with an earlier reading. A changed desktop depth has to be applied before the surfaces that
 * should use it are created. Drawing on the primary reaches the presented frame only at a
 * presentation, so tests draw, call PresentIfChanged, and then look.
 */
#include "port/ddraw/ddraw.h"
#include "port/image/pngFile.h"
#include "port/rwl/rwl.h"
#include "port/win32/gdi.h"
#include "port/win32/window.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace port::ddraw;
using port::win32::RECT;

namespace {

// A windowed DirectDraw object on a 16-bit 565 desktop, released at the end of the test.
class DdrawTest : public ::testing::Test {
protected:
    // The reset comes first so that nothing set by an earlier test carries over, and the
    // configuration is applied before the object is created. SurfacesTakeTheDesktopFormat relies
    // on the 565 choice made here.
    void SetUp() override {
        ResetDriverConfig();
        GetDriverConfig().desktopDepth = 16;
        GetDriverConfig().rgb555 = false;
        ApplyDriverConfig();
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }
    // Surfaces go before the object that created them. The live count then catches a reference a
    // test forgot, such as a palette or clipper it created and did not release.
    void TearDown() override {
        for (IDirectDrawSurface* s : made) s->Release();
        if (dd) dd->Release();
        EXPECT_EQ(LiveObjectCount(), 0);
        ResetDriverConfig();
    }
    // The returned surface belongs to the fixture, so a test must not release it without also
    // taking it out of made. Passing 0 for memory leaves the system-memory flag out, which the
    // lost-surface test needs.
    IDirectDrawSurface* Offscreen(int w, int h, DWORD memory = DDSCAPS_SYSTEMMEMORY) {
        DDSURFACEDESC desc{};
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.caps.caps = DDSCAPS_OFFSCREENPLAIN | memory;
        desc.width = static_cast<DWORD>(w);
        desc.height = static_cast<DWORD>(h);
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        made.push_back(s);
        return s;
    }
    // Takes no size, since a primary has that of the display. A failed creation returns null and
    // is not recorded, which is why callers check the result before using it.
    IDirectDrawSurface* Primary() {
        DDSURFACEDESC desc{};
        desc.flags = DDSD_CAPS;
        desc.caps.caps = DDSCAPS_PRIMARYSURFACE;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        if (s) made.push_back(s);
        return s;
    }
    // Reads one 16-bit pixel, so it does not suit the 8-bit surfaces some tests make. The pitch
    // counts bytes: with a pitch of 8, pixel (3, 1) lies at 1 * 8 + 3 * 2 = 14. The surface is
    // unlocked before returning, so calls can be mixed freely with blits.
    static std::uint16_t At(IDirectDrawSurface* s, int x, int y) {
        DDSURFACEDESC desc{};
        EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        std::uint16_t v;
        std::memcpy(&v, static_cast<std::uint8_t*>(desc.surface) + y * desc.pitch + x * 2, 2);
        s->Unlock(nullptr);
        return v;
    }
    // A null rectangle fills the whole surface. The colour is a raw pixel value in the surface's
    // own format: 0xF800 is red in 565, while 5 on an 8-bit surface is palette index 5. A failed
    // assertion here leaves only this helper; the calling test goes on.
    static void Fill(IDirectDrawSurface* s, RECT* r, DWORD color) {
        DDBLTFX fx{color};
        ASSERT_EQ(s->Blt(r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }
    IDirectDraw* dd = nullptr;
    // Holds one reference per entry, given up in TearDown. A test that releases a surface itself
    // has to erase its entry first or it would be released twice.
    std::vector<IDirectDrawSurface*> made;
};

TEST_F(DdrawTest, SurfacesTakeTheDesktopFormat) {
    IDirectDrawSurface* s = Offscreen(3, 2);
    DDPIXELFORMAT f{};
    ASSERT_EQ(s->GetPixelFormat(&f), DD_OK);
    EXPECT_EQ(f.rgbBitCount, 16u);
    EXPECT_EQ(f.rBitMask, 0xF800u);
    EXPECT_EQ(f.gBitMask, 0x7E0u);
    EXPECT_EQ(f.bBitMask, 0x1Fu);
    DDSURFACEDESC desc{};
    s->GetSurfaceDesc(&desc);
    // Three pixels of two bytes need 6 bytes, and rows are padded to a multiple of 4, so the
    // smallest pitch that passes both checks is 8.
    EXPECT_EQ(desc.pitch % 4, 0);
    EXPECT_GE(desc.pitch, 6);
}

TEST_F(DdrawTest, BlitCopiesKeysAndStretches) {
    IDirectDrawSurface* src = Offscreen(2, 2);
    IDirectDrawSurface* dst = Offscreen(4, 4);
    Fill(dst, nullptr, 0x1111);
    // Right and bottom edges are exclusive, so these are the two one-pixel-wide columns of the 2x2
    // source.
    RECT left{0, 0, 1, 2}, right{1, 0, 2, 2};
    Fill(src, &left, 0x00FF);
    Fill(src, &right, 0x0000);
    // The low and high ends of the key are both 0, so just the pixels of value 0 in the right
    // column are transparent.
    DDCOLORKEY key{0, 0};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    RECT whole{0, 0, 4, 4};
    ASSERT_EQ(dst->Blt(&whole, src, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
    // Stretched 2x: the left half takes the source's left column, the keyed right half stays.
    EXPECT_EQ(At(dst, 0, 0), 0x00FF);
    EXPECT_EQ(At(dst, 1, 3), 0x00FF);
    EXPECT_EQ(At(dst, 2, 0), 0x1111);
    EXPECT_EQ(At(dst, 3, 3), 0x1111);
    // The key is still set on the source, but without DDBLT_KEYSRC it is not applied, so the zeros
    // now overwrite the 0x1111 background.
    ASSERT_EQ(dst->Blt(&whole, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(At(dst, 3, 3), 0x0000);
}

TEST_F(DdrawTest, RectanglesOutsideFailWithoutClipperAndClipWithOne) {
    IDirectDrawSurface* s = Offscreen(4, 4);
    // Starts inside the 4x4 surface and runs two pixels past its right and bottom edges.
    RECT outside{2, 2, 6, 6};
    DDBLTFX fx{0x7};
    EXPECT_EQ(s->Blt(&outside, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
    // Left equals right, so the width is 0. An empty rectangle is an error too, not a fill that
    // quietly does nothing.
    RECT empty{1, 1, 1, 3};
    EXPECT_EQ(s->Blt(&empty, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
    // The refused fills must not have drawn even the part that lay inside. This also relies on a
    // new surface starting out as zeros.
    EXPECT_EQ(At(s, 3, 3), 0);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    s->SetClipper(clipper);
    // The surface keeps its own hold on the clipper: the next fill is still clipped after this
    // reference is gone, and TearDown finds nothing left over.
    clipper->Release();
    EXPECT_EQ(s->Blt(&outside, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    // The fill is cut to columns and rows 2 to 3, so (3, 3) is painted and (1, 1) keeps its 0.
    EXPECT_EQ(At(s, 3, 3), 7);
    EXPECT_EQ(At(s, 1, 1), 0);
}

TEST_F(DdrawTest, OverlappingBlitWithinOneSurface) {
    IDirectDrawSurface* s = Offscreen(4, 1);
    DDSURFACEDESC desc{};
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    std::uint16_t px[4] = {1, 2, 3, 4};
    std::memcpy(desc.surface, px, sizeof px);
    s->Unlock(nullptr);
    // Source columns 0 to 2 move one to the right onto columns 1 to 3. Copying upwards pixel by
    // pixel would read values already overwritten and give 1, 1, 1, 1; the result has to be 1, 1,
    // 2, 3.
    RECT from{0, 0, 3, 1}, to{1, 0, 4, 1};
    ASSERT_EQ(s->Blt(&to, s, &from, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(At(s, 1, 0), 1);
    EXPECT_EQ(At(s, 2, 0), 2);
    EXPECT_EQ(At(s, 3, 0), 3);
}

TEST_F(DdrawTest, LostSurfacesRefuseWorkUntilRestored) {
    // Created without the system-memory flag, this surface can be lost, while the one below stays
    // valid through LoseAllSurfaces.
    IDirectDrawSurface* s = Offscreen(2, 2, 0);
    IDirectDrawSurface* kept = Offscreen(2, 2);
    LoseAllSurfaces();
    EXPECT_EQ(kept->IsLost(), DD_OK);
    DDSURFACEDESC desc{};
    EXPECT_EQ(s->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACELOST);
    DDBLTFX fx{1};
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACELOST);
    // Makes just the next Restore fail. The surface has to stay lost after that failure, and the
    // second attempt then brings it back to use.
    FailRestores(1);
    EXPECT_NE(s->Restore(), DD_OK);
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(s->Restore(), DD_OK);
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
}

TEST_F(DdrawTest, ExclusiveModesFlipChainAndModeList) {
    // With a single 8-bit mode in the list, the same size at 16 bits has to be refused.
    GetDriverConfig().modes = {{640, 480, 8}};
    // The window handle only has to be a distinct non-null pointer here, so the address of a local
    // serves; no window is created.
    int dummy = 0;
    auto* window = reinterpret_cast<HWND>(&dummy);
    ASSERT_EQ(
        dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWMODEX),
        DD_OK);
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 16), DDERR_INVALIDMODE);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 8), DD_OK);
    EXPECT_EQ(CurrentDisplayMode().bitsPerPixel, 8);
    DDSURFACEDESC desc{};
    // The back buffer count is read only when its flag is set, so DDSD_BACKBUFFERCOUNT has to go
    // with backBufferCount.
    desc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.caps.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.backBufferCount = 1;
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
    made.push_back(primary);
    IDirectDrawSurface* again = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &again, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
    DDBLTFX fx{9};
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    // Earlier tests in the same process may have presented frames, so the flip is measured against
    // this reading and not against zero.
    const int shown = PresentCount();
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(PresentCount(), shown + 1);
    DDSURFACEDESC locked{};
    ASSERT_EQ(primary->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    // The 9 was drawn on the back buffer, so finding it through the primary shows that the flip
    // exchanged the contents. At 8 bits the first byte is the first pixel.
    EXPECT_EQ(static_cast<std::uint8_t*>(locked.surface)[0], 9);
    primary->Unlock(nullptr);
    FailFlips(1, DDERR_GENERIC);
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_GENERIC);
    // Releasing the implicit back buffer does not free it; the primary takes it along.
    back->Release();
    EXPECT_EQ(back->IsLost(), DD_OK);
}

TEST_F(DdrawTest, PalettedPrimaryPresentsThroughItsPalette) {
    GetDriverConfig().desktopDepth = 8;
    // SetUp has already applied a 16-bit desktop. Restoring the display mode puts the new depth
    // into effect, so the surfaces created below are 8-bit.
    dd->RestoreDisplayMode();
    IDirectDrawSurface* primary = Primary();
    ASSERT_NE(primary, nullptr);
    PALETTEENTRY entries[256] = {};
    entries[5] = {10, 20, 30, 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT, entries, &palette, nullptr), DD_OK);
    ASSERT_EQ(primary->SetPalette(palette), DD_OK);
    // The primary holds the palette from here on; the presentation below still finds its colours.
    palette->Release();
    IDirectDrawSurface* back = Offscreen(640, 480);
    DDBLTFX fx{5};
    back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
    RECT screen{0, 0, 640, 480};
    ASSERT_EQ(primary->Blt(&screen, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    PresentIfChanged();
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(GetLastPresented(&rgb, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // The presented frame is packed as three bytes per pixel, already looked up: index 5 comes out
    // as 10, 20, 30.
    EXPECT_EQ(rgb[0], 10);
    EXPECT_EQ(rgb[1], 20);
    EXPECT_EQ(rgb[2], 30);
}

// The last presented frame stays what was presented: drawing on the primary that is not yet
// presented, or a new palette, does not reach it until the next presentation.
TEST_F(DdrawTest, TheLastPresentedFrameKeepsItsPixelsAndPalette) {
    GetDriverConfig().desktopDepth = 8;
    dd->RestoreDisplayMode();
    IDirectDrawSurface* primary = Primary();
    ASSERT_NE(primary, nullptr);
    PALETTEENTRY entries[256] = {};
    entries[5] = {10, 20, 30, 0};
    entries[6] = {40, 50, 60, 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT, entries, &palette, nullptr), DD_OK);
    ASSERT_EQ(primary->SetPalette(palette), DD_OK);
    IDirectDrawSurface* back = Offscreen(640, 480);
    Fill(back, nullptr, 5);
    RECT left{0, 0, 320, 480};
    // The left half becomes index 6 and the right half stays index 5, so the frame depends on two
    // palette entries with an edge at column 320.
    Fill(back, &left, 6);
    RECT screen{0, 0, 640, 480};
    ASSERT_EQ(primary->Blt(&screen, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    PresentIfChanged();
    const int shown = PresentCount();
    // Two changes follow the presentation: pixels in the corner go from index 6 to 5, and entry 6
    // itself gets a new colour. The frame read back below must show neither.
    RECT corner{0, 0, 8, 8};
    Fill(primary, &corner, 5);
    const PALETTEENTRY other{200, 0, 0, 0};
    ASSERT_EQ(palette->SetEntries(0, 6, 1, &other), DD_OK);
    palette->Release();
    ASSERT_EQ(PresentCount(), shown);
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(GetLastPresented(&rgb, &w, &h));
    ASSERT_EQ(rgb.size(), std::size_t(640 * 480 * 3));
    const std::uint8_t leftColour[3] = {40, 50, 60}, rightColour[3] = {10, 20, 30};
    // Looks at both sides of the edge at 320 and at the outer columns, in the first and last rows.
    // The last pixel starts at (479 * 640 + 639) * 3 = 921597, three bytes before the end of the
    // buffer.
    for (int x : {0, 319, 320, 639})
        for (int y : {0, 479}) {
            const std::uint8_t* want = x < 320 ? leftColour : rightColour;
            const std::uint8_t* got = &rgb[std::size_t(y * 640 + x) * 3];
            EXPECT_TRUE(std::equal(want, want + 3, got)) << x << "," << y;
        }
    // The next presentation shows both changes.
    PresentIfChanged();
    ASSERT_TRUE(GetLastPresented(&rgb, &w, &h));
    // Pixel 0 lies in the refilled corner and now shows entry 5. Row 100 lies below that corner,
    // so it is still index 6 and shows the new red of 200.
    EXPECT_EQ(rgb[0], 10);
    EXPECT_EQ(rgb[std::size_t(100 * 640) * 3], 200);
}

TEST_F(DdrawTest, PresentedFramesAreSavedWhenAsked) {
    const std::string dir = testsupport::MakeTempDir("shots");
    // Set only around the one presentation and removed straight after it, so that later
    // presentations do not write pictures as well.
    setenv("VESKER_SCREENSHOT_DIR", dir.c_str(), 1);
    IDirectDrawSurface* primary = Primary();
    ASSERT_NE(primary, nullptr);
    IDirectDrawSurface* back = Offscreen(64, 48);
    Fill(back, nullptr, 0xF800);
    RECT at{10, 10, 74, 58};
    ASSERT_EQ(primary->Blt(&at, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    PresentIfChanged();
    unsetenv("VESKER_SCREENSHOT_DIR");
    char name[32];
    // The file is numbered by the count after the presentation, padded to five digits: a count of
    // 7 gives /frame00007.png.
    std::snprintf(name, sizeof name, "/frame%05d.png", PresentCount());
    port::image::RgbImage shot;
    ASSERT_TRUE(port::image::ReadPng(dir + name, &shot));
    // The saved picture has the size of the blitted rectangle, 74 - 10 by 58 - 10, and its first
    // pixel is the red 0xF800 widened to 255, 0.
    EXPECT_EQ(shot.width, 64);
    EXPECT_EQ(shot.height, 48);
    EXPECT_EQ(shot.rgb[0], 255);
    EXPECT_EQ(shot.rgb[1], 0);
    // Drawing on the primary waits for the next pass of the message pump.
    const int shown = PresentCount();
    Fill(primary, &at, 0x001F);
    EXPECT_EQ(PresentCount(), shown);
    PresentIfChanged();
    EXPECT_EQ(PresentCount(), shown + 1);
    // Nothing was drawn since the last presentation, so this call must not count as another one.
    PresentIfChanged();
    EXPECT_EQ(PresentCount(), shown + 1);
}

// The picture is laid out from the drawable's size at every presentation, whatever size the
// window was asked for (here the window changes behind the stand-in's back, as when a window
// manager does not honour full screen): scaled to fit at 4:3, centred, whole multiples only
// where one fits when integer scaling is asked for (to the pixel the renderer rounds to).
TEST_F(DdrawTest, ThePictureIsLaidOutFromTheDrawablesRealSize) {
    using namespace port::win32;
    // A window class is registered once per process and a second registration under the same name
    // fails, so the flag keeps the test repeatable in one run.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
        wc.lpszClassName = "Layout Test";
        ASSERT_NE(RegisterClassEx(&wc), 0);
        registered = true;
    }
    // Grown by the frame and caption, so that the client area comes out at 640x480 and not the
    // outer window.
    RECT outer{0, 0, 640, 480};
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, 0, 0);
    HWND window =
        CreateWindowEx(0, "Layout Test", "", WS_OVERLAPPEDWINDOW, 0, 0, outer.right - outer.left,
                       outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    IDirectDrawSurface* primary = Primary();
    ASSERT_NE(primary, nullptr);
    setenv("VESKER_HEADLESS", "0", 1);
    struct Case {
        int width, height;
        bool integer;
        PictureLayout want;
    };
    // The scale is the smaller of width / 640 and height / 480. For 1280x1024 that is 2, giving
    // 1280x960 with (1024 - 960) / 2 = 32 above. For 1000x600 the 1.25 drops to 1 with integer
    // scaling, leaving margins of 180 and 60. At 320x240 not even one whole multiple fits, so the
    // picture is scaled by a half all the same.
    const Case cases[] = {
        {640, 480, false, {0, 0, 640, 480}},  {1280, 1024, false, {0, 32, 1280, 960}},
        {800, 480, false, {80, 0, 640, 480}}, {1000, 600, true, {180, 60, 640, 480}},
        {320, 240, true, {0, 0, 320, 240}},   {1920, 1080, false, {240, 0, 1440, 1080}},
    };
    for (const Case& c : cases) {
        GetDriverConfig().integerScale = c.integer;
        ResizeSystemWindow(window, c.width, c.height);
        RECT corner{0, 0, 8, 8};
        // The size change alone is not relied on for a new frame; drawing on the primary gives
        // PresentIfChanged something to present.
        Fill(primary, &corner, 0xFFFF);
        PresentIfChanged();
        int w = 0, h = 0;
        const PictureLayout at = LastWindowLayout(&w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_NEAR(at.x, c.want.x, 1) << c.width << "x" << c.height;
        EXPECT_NEAR(at.y, c.want.y, 1) << c.width << "x" << c.height;
        EXPECT_NEAR(at.width, c.want.width, 1) << c.width << "x" << c.height;
        EXPECT_NEAR(at.height, c.want.height, 1) << c.width << "x" << c.height;
    }
    setenv("VESKER_HEADLESS", "1", 1);
    // The primary goes before its window is destroyed, and its entry is erased so that TearDown
    // does not release it again.
    primary->Release();
    made.erase(std::remove(made.begin(), made.end(), primary), made.end());
    DestroyWindow(window);
}

TEST_F(DdrawTest, SurfaceDcDrawsTextInTheSurfaceFormat) {
    IDirectDrawSurface* s = Offscreen(80, 24);
    port::win32::HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    port::win32::HDC second = nullptr;
    // Only one device context may be out at a time; the surface stays busy until ReleaseDC.
    EXPECT_EQ(s->GetDC(&second), DDERR_SURFACEBUSY);
    port::win32::SetTextColor(dc, port::win32::RGB(255, 0, 0));
    // Without a background box, pixels around the letters keep their 0, so whatever is counted as
    // other below can only come from the letters.
    port::win32::SetBkMode(dc, port::win32::TRANSPARENT);
    ASSERT_TRUE(port::win32::TextOutA(dc, 2, 2, "Hi", 2));
    port::win32::SIZE size{};
    ASSERT_TRUE(port::win32::GetTextExtentPointA(dc, "Hi", 2, &size));
    EXPECT_GT(size.cx, 4);
    // The context is handed back before At locks the surface to read it.
    EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
    int red = 0, other = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) {
            std::uint16_t v = At(s, x, y);
            // Text has to be drawn in the exact 565 red; a blended edge pixel would be counted as
            // other and fail the test.
            if (v == 0xF800)
                ++red;
            else if (v != 0)
                ++other;
        }
    EXPECT_GT(red, 10);
    EXPECT_EQ(other, 0);
}

TEST_F(DdrawTest, SurfaceDcFillsARectangleCutToTheSurface) {
    IDirectDrawSurface* s = Offscreen(80, 24);
    port::win32::HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    // Reaches past the left, top and bottom edges of the 80x24 surface; what remains is columns 0
    // to 9 over the full height.
    const port::win32::RECT over{-5, -5, 10, 30};
    EXPECT_EQ(
        port::win32::FillRect(dc, &over, port::win32::GetStockObject(port::win32::WHITE_BRUSH)), 1);
    EXPECT_EQ(port::win32::FillRect(dc, &over, nullptr), 0);
    EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
    // Mismatches are counted and checked once, so a failure prints one number and not up to 80 *
    // 24 = 1920 messages.
    int wrong = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) wrong += At(s, x, y) != (x < 10 ? 0xFFFF : 0);
    EXPECT_EQ(wrong, 0);
}

TEST(GdiPalette, NearestIndexAndRealizingIntoTheSystemPalette) {
    using namespace port::win32;
    LOGPALETTE lp{};
    lp.palVersion = 0x300;
    lp.palNumEntries = 256;
    // A red ramp in which each index equals its red value, so a colour read back tells which entry
    // it came from.
    for (int i = 0; i < 256; ++i) lp.palPalEntry[i] = {static_cast<BYTE>(i), 0, 0, 0};
    HPALETTE palette = CreatePalette(&lp);
    ASSERT_NE(palette, nullptr);
    // Entry 100 is off by 2 in green alone, while 99 and 101 are off by 1 in red as well, so 100
    // is the nearest.
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(100, 2, 0)), 100u);
    HDC screen = GetDC(nullptr);
    HPALETTE old = SelectPalette(screen, palette, 0);
    EXPECT_EQ(DeleteObject(palette), 0) << "a selected palette stays";
    // The system palette keeps 20 static colours, which leaves 256 - 20 = 236 entries to realize.
    EXPECT_EQ(RealizePalette(screen), 236u);
    PALETTEENTRY sys[256];
    ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, sys), 256u);
    EXPECT_EQ(sys[100].peRed, 100);
    EXPECT_EQ(sys[255].peRed, 255);
    // The ramp's own entry 255 is pure red, so it is the green of 255 that shows the static white
    // was not replaced.
    EXPECT_EQ(sys[255].peGreen, 255) << "static colours stay";
    EXPECT_EQ(sys[0].peRed, 0);
    // Putting the old palette back frees this one from the device context, so the delete below
    // succeeds where the earlier one was refused.
    SelectPalette(screen, old, 0);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(DeleteObject(palette), 1);
}

// A camera image shown on a surface's device context: every pixel is the camera's pixel under
// it (scaled by the output size), each channel widened to 8 bits and narrowed to the surface's
// layout; what lies past the surface's edge is left out and the rest of the surface kept.
TEST(DdrawCameraImage, PixelsAreConvertedScaledAndClippedToTheSurface) {
    using namespace port::rwl;
    struct Case {
        bool surface555;
        int cameraDepth, cameraGreen; // camera raster: 8 bits, or 16 with 6 or 5 green bits
        int outWidth, outHeight;      // 0: the viewport's size
        int viewportX;
    };
    const Case cases[] = {
        {false, 16, 6, 0, 0, 0},   // the same layout and size: row by row
        {true, 16, 6, 0, 0, 0},    // 565 onto 555
        {false, 16, 5, 0, 0, 0},   // 555 onto 565
        {false, 8, 6, 0, 0, 0},    // palette indexes onto 16 bits
        {false, 16, 6, 96, 40, 0}, // scaled up across, down in height
        {false, 16, 6, 0, 0, 20},  // shown at x 20: the right part falls off the surface
    };
    // The surface is 8 pixels wider and 4 lower than the camera image, so an unscaled case at x 0
    // covers both pixels that must stay and rows that must be cut off.
    constexpr int kCamW = 64, kCamH = 48, kSurfW = 72, kSurfH = 44;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.surface555 << " " << c.cameraDepth << "/" << c.cameraGreen << " "
                     << c.outWidth << "x" << c.outHeight << " at " << c.viewportX);
        ResetDriverConfig();
        GetDriverConfig().desktopDepth = 16;
        GetDriverConfig().rgb555 = c.surface555;
        ApplyDriverConfig();
        IDirectDraw* dd = nullptr;
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        DDSURFACEDESC desc{};
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        desc.width = kSurfW;
        desc.height = kSurfH;
        IDirectDrawSurface* surface = nullptr;
        ASSERT_EQ(dd->CreateSurface(&desc, &surface, nullptr), DD_OK);
        // A background value that has to survive wherever the camera image does not reach.
        DDBLTFX fx{0x1234};
        ASSERT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx),
                  DD_OK);

        // The camera format is chosen before the library is opened and the camera created,
        // independently of the surface's format; the cases depend on the two differing.
        SetDeviceFormat(c.cameraDepth, c.cameraGreen);
        RwlOpenLibrary("MSWindows", 0);
        // The raster is widened by the viewport's offset so that the full 64 columns still fit to
        // its right: 84 wide for the offset of 20.
        RwlCamera* camera = RwlCreateCamera(kCamW + c.viewportX, kCamH, nullptr);
        ASSERT_NE(camera, nullptr);
        RwlSetCameraViewport(camera, c.viewportX, 0, kCamW, kCamH);
        const int outW = c.outWidth > 0 ? c.outWidth : kCamW;
        const int outH = c.outHeight > 0 ? c.outHeight : kCamH;
        RwlOutputSize size{camera, outW, outH};
        RwlDeviceControl(kRwlControlOutputSize, 0, &size, sizeof size);
        RwlRaster* raster = RwlGetCameraRaster(camera);
        auto* pixels = static_cast<std::uint8_t*>(RwlGetRasterPixels(raster));
        const int stride = RwlGetRasterStride(raster);
        // Every 16-bit value pattern somewhere, so all channel values pass.
        auto source = [&](int x, int y) -> unsigned {
            const unsigned v = unsigned(x * 1237 + y * 7919 + x * y * 31);
            return c.cameraDepth == 8 ? v & 0xFF : v & 0xFFFF;
        };
        for (int y = 0; y < kCamH; ++y)
            for (int x = 0; x < kCamW; ++x) {
                const unsigned v = source(x, y);
                std::uint8_t* at = pixels + y * stride + (c.viewportX + x) * (c.cameraDepth / 8);
                at[0] = std::uint8_t(v);
                if (c.cameraDepth == 16) at[1] = std::uint8_t(v >> 8);
            }
        RwlReleaseRasterPixels(raster);
        RwlPaletteEntry palette[256];
        RwlGetPaletteEntries(0, 256, palette);

        port::win32::HDC dc = nullptr;
        ASSERT_EQ(surface->GetDC(&dc), DD_OK);
        RwlShowCameraImage(camera, dc);
        ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);

        // Scales a channel to the full 0 to 255 range, rounding down: 31 of 5 bits gives 255, and
        // 16 gives 4080 / 31 = 131.
        auto widen = [](unsigned value, int bits) { return value * 255 / ((1u << bits) - 1); };
        ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        int wrong = 0, shown = 0;
        for (int y = 0; y < kSurfH; ++y)
            for (int x = 0; x < kSurfW; ++x) {
                std::uint16_t got;
                std::memcpy(&got, static_cast<std::uint8_t*>(desc.surface) + y * desc.pitch + x * 2,
                            2);
                const int dx = x - c.viewportX, dy = y;
                unsigned want = 0x1234;
                if (dx >= 0 && dx < outW && dy < outH) {
                    // Each output pixel takes the camera pixel at its scaled position, rounded
                    // down. With an output of 96x40, column 71 reads 71 * 64 / 96 = 47 and row 39
                    // reads 39 * 48 / 40 = 46.
                    const unsigned v = source(dx * kCamW / outW, dy * kCamH / outH);
                    unsigned r, g, b;
                    if (c.cameraDepth == 8) {
                        r = palette[v].red, g = palette[v].green, b = palette[v].blue;
                    } else if (c.cameraGreen == 6) {
                        r = widen(v >> 11, 5), g = widen((v >> 5) & 63, 6), b = widen(v & 31, 5);
                    } else {
                        r = widen((v >> 10) & 31, 5), g = widen((v >> 5) & 31, 5),
                        b = widen(v & 31, 5);
                    }
                    // Narrowing drops the low bits. The 565 value 0x8410 widens to 131, 129, 131
                    // and packs back to 0x8410, or to 0x4210 on a 555 surface.
                    want = c.surface555 ? (r >> 3) << 10 | (g >> 3) << 5 | b >> 3
                                        : (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
                    ++shown;
                }
                wrong += got != want;
            }
        surface->Unlock(nullptr);
        EXPECT_EQ(wrong, 0);
        // Guards against a comparison that covered little but background: more than 1584 pixels
        // have to come from the camera. The case at x 20 still shows 52 * 44 = 2288.
        EXPECT_GT(shown, kSurfW * kSurfH / 2);
        // There is no fixture here, so each case takes down what it built, the camera before its
        // library and the surface before its DirectDraw object, and the next one starts from a
        // reset configuration.
        RwlDestroyCamera(camera);
        RwlCloseLibrary();
        FollowDisplayFormat();
        surface->Release();
        dd->Release();
        EXPECT_EQ(LiveObjectCount(), 0);
        ResetDriverConfig();
    }
}

} // namespace
