/*
 * Checks the display that joins DirectDraw with a camera of the 3D library: card detection, screen
 * clipping, fog, output switching, the software cursor and the texture format. The fixture builds
 * a temporary data tree with a cursor picture, opens the library and creates a camera; Make then
 * constructs the display over that camera. Card id, output mode, root directory, device name and
 * texture masks are program-wide state, so the tests and TearDown put them back. Cursor drawing is
 * followed from the back raster into the camera's raster, which CameraPixel reads directly.
 */
#include "platform/core/devFile.h"
#include "platform/display/acceleratedDisplay.h"
#include "platform/display/bmpHeader.h"
#include "platform/display/spritePixmap.h"
#include "platform/displayFixture.h"
#include "port/rwl/objects.h"
#include "port/rwl/rwl.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

using namespace port::rwl;

namespace {

TEST(CardDetection, ByDeviceName) {
    struct Case {
        const char* name;
        int id;
    };
    // The name must match exactly: another case ("voodoo") or a longer name ("Voodoo2") gives -1,
    // the same as the software device.
    for (const Case& c : {Case{"Voodoo", 0}, Case{"S3Windows", 1}, Case{"voodoo", -1},
                          Case{"Voodoo2", -1}, Case{"Software", -1}}) {
        SetDeviceName(c.name);
        EXPECT_EQ(DetectCardId(), c.id) << c.name;
    }
    // The device name outlives the test, so it goes back to the software device for the tests that
    // follow.
    SetDeviceName("Software");
}

TEST(ScreenClip, Rectangles) {
    struct Case {
        int x, y, w, h;
        int visible, cx, cy, cw, ch;
    };
    // The screen is 640 x 480. A 32 x 32 rectangle at (630, 470) keeps 640 - 630 = 10 columns and
    // 480 - 470 = 10 rows; one at (-5, -6) loses 5 columns and 6 rows and moves to the origin.
    // Starting at x = 640, or ending exactly at x = 0 as -10 + 10 does, leaves nothing visible.
    const Case cases[] = {{630, 470, 32, 32, 1, 630, 470, 10, 10},
                          {-5, -6, 10, 10, 1, 0, 0, 5, 4},
                          {640, 0, 5, 5, 0, 0, 0, 0, 0},
                          {-10, 0, 10, 5, 0, 0, 0, 0, 0},
                          {10, 10, 20, 20, 1, 10, 10, 20, 20}};
    for (const Case& c : cases) {
        int x = c.x, y = c.y, w = c.w, h = c.h;
        ASSERT_EQ(ClipToScreen(&x, &y, &w, &h), c.visible) << c.x << "," << c.y;
        // For an invisible rectangle only the return value counts; the zeros in those rows are
        // fillers and are not compared.
        if (!c.visible) continue;
        EXPECT_EQ(x, c.cx);
        EXPECT_EQ(y, c.cy);
        EXPECT_EQ(w, c.cw);
        EXPECT_EQ(h, c.ch);
    }
}

TEST(Fog, ModesSetTheDepthCue) {
    SetFogMode(3);
    // Taken by reference, so the later SetFogMode calls show through it without fetching the
    // session again.
    const auto& session = port::rwl::TheSession();
    EXPECT_TRUE(session.depthCueOn);
    EXPECT_EQ(session.depthCue.kind, 1);
    EXPECT_FLOAT_EQ(session.depthCue.nearDistance, 20.0f);
    EXPECT_FLOAT_EQ(session.depthCue.farDistance, 200.0f);
    EXPECT_FLOAT_EQ(session.depthCue.density, 0.005f);
    EXPECT_FLOAT_EQ(session.depthCueColour[0], 0.0f);
    SetFogMode(2);
    EXPECT_EQ(session.depthCue.kind, 2);
    EXPECT_FLOAT_EQ(session.depthCueColour[1], 0.75f);
    // Mode 0 switches the cue off, which also leaves the shared session without fog for later
    // tests.
    SetFogMode(0);
    EXPECT_FALSE(session.depthCueOn);
}

// An accelerated display over a camera of the 3D library, with a 32 x 32 cursor picture
// whose pure red is transparent.
class AcceleratedTest : public ::testing::Test {
protected:
    // The order matters: the driver settings are reset before they are applied, and the cursor
    // picture and the camera must exist before Make, because constructing the display loads the
    // one and takes the other.
    void SetUp() override {
        port::ddraw::ResetDriverConfig();
        port::ddraw::ApplyDriverConfig();
        port::win32::ResetShownBoxes();
        root_ = "/" + testsupport::MakeTempDir("accel");
        std::filesystem::create_directories(root_ + "/data/select");
        savedRoot_ = gRootDirectory;
        gRootDirectory = root_;
        gInstallationType = 0;
        std::vector<uint8_t> pixels(32 * 32, 0);
        // Puts colour 1 on the diagonal from (0, 0) to (7, 7); for i = 3 the index is 3 * 32 + 3 =
        // 99, row 3, column 3. The other pixels keep colour 0, the transparent red.
        for (int i = 0; i < 8; ++i) pixels[i * 32 + i] = 1;
        const uint8_t colors[6] = {255, 0, 0, 255, 255, 255};
        WriteBmp8((root_ + "/data/select/cursor.bmp").c_str(), 32, 32, pixels.data(), colors, 2);
        RwlOpenLibrary("MSWindows", 0);
        camera_ = RwlCreateCamera(640, 480, nullptr);
        ASSERT_NE(camera_, nullptr);
    }
    // Takes things down in the reverse order of their use: the global pointer is cleared before
    // its display dies, the display goes before the camera it draws to, and the camera before the
    // library closes. Only then can the count of live DirectDraw objects be expected to be zero.
    void TearDown() override {
        gDisplay = nullptr;
        display.reset();
        RwlDestroyCamera(camera_);
        RwlCloseLibrary();
        SetDeviceName("Software");
        gCardId = -1;
        g2DOutput = 1;
        gRootDirectory = savedRoot_;
        EXPECT_EQ(port::ddraw::LiveObjectCount(), 0);
    }
    // Sets the device name first because the card is detected while the display is constructed.
    // The fixture keeps ownership; the returned pointer is good until the display is replaced or
    // TearDown runs.
    AcceleratedDisplay* Make(const char* device, int fullScreen, uint32_t flags) {
        SetDeviceName(device);
        display =
            std::make_unique<AcceleratedDisplay>(nullptr, testsupport::TestWindowProc, "Tarnwick",
                                                 nullptr, 640, 480, camera_, fullScreen, flags);
        gDisplay = display.get();
        return display.get();
    }
    // Reads one 16-bit pixel: the stride is in bytes and each pixel takes two, hence x * 2. The
    // pixels are held only between the get and the release, so the value is copied out before the
    // raster is given back.
    uint16_t CameraPixel(int x, int y) {
        RwlRaster* r = RwlGetCameraRaster(camera_);
        auto* p = static_cast<uint8_t*>(RwlGetRasterPixels(r));
        uint16_t v;
        std::memcpy(&v, p + y * RwlGetRasterStride(r) + x * 2, 2);
        RwlReleaseRasterPixels(r);
        return v;
    }
    std::string root_, savedRoot_;
    RwlCamera* camera_ = nullptr;
    std::unique_ptr<AcceleratedDisplay> display;
};

TEST_F(AcceleratedTest, FirstCardStaysFullScreenAndSwitchesOutputs) {
    AcceleratedDisplay* d = Make("Voodoo", 1, 1);
    ASSERT_TRUE(d->open);
    EXPECT_EQ(d->kind, kDisplayAccelerated);
    EXPECT_EQ(gCardId, 0);
    EXPECT_EQ(d->modeSwitching, 0);
    EXPECT_TRUE(d->IsFullScreen());
    // The call reports success although the display stays full screen, so a caller has to ask
    // IsFullScreen for the real state.
    EXPECT_EQ(d->SetFullScreen(0), 1);
    EXPECT_TRUE(d->IsFullScreen());
    ASSERT_NE(d->cursor, nullptr);
    EXPECT_TRUE(d->cursor->valid);
    EXPECT_TRUE(d->cursor->HasSprite());
    EXPECT_NE(dynamic_cast<SpritePixmap*>(d->GetFrontRaster()), nullptr);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
    EXPECT_NE(gFrameRaster, nullptr);

    SwitchTo3DOutput();
    EXPECT_EQ(g2DOutput, 0);
    // In 3D output colours follow the texture format. Its default has red in 0x7C00 and the extra
    // bit 0x8000 set, together 0xFC00; in 2D output the same red is 0xF800 in the screen's 5-6-5
    // format.
    EXPECT_EQ(d->MakeColor(255, 0, 0), 0xFC00u);
    SwitchTo2DOutput();
    EXPECT_EQ(g2DOutput, 1);
    EXPECT_EQ(d->MakeColor(255, 0, 0), 0xF800u);
    std::unique_ptr<Pixmap> made(d->CreatePixmap(4, 4, 0, nullptr, 0, nullptr));
    EXPECT_NE(dynamic_cast<SpritePixmap*>(made.get()), nullptr);
}

TEST_F(AcceleratedTest, SecondCardNeverTakesExclusiveMode) {
    AcceleratedDisplay* d = Make("S3Windows", 0, 3);
    ASSERT_TRUE(d->open);
    EXPECT_EQ(gCardId, 1);
    ASSERT_EQ(d->SetFullScreen(1), 1);
    EXPECT_TRUE(d->IsFullScreen());
    // Full screen is reported, yet the cooperative level stays normal; the back surface and Flip
    // have to work without exclusive mode.
    EXPECT_EQ(d->directDraw->cooperativeFlags, port::ddraw::DDSCL_NORMAL);
    EXPECT_EQ(d->backSurface == nullptr, false);
    EXPECT_EQ(d->Flip(), 1);
}

TEST_F(AcceleratedTest, SoftwareCursorInThreeDimensionalOutput) {
    AcceleratedDisplay* d = Make("Voodoo", 1, 1);
    ASSERT_TRUE(d->open);
    SwitchTo3DOutput();
    // The back raster is filled with 0x1111 and the camera with 0x2222, so each pixel read later
    // tells which of the two it came from.
    d->GetDrawRaster()->FillRect(0x1111, 0, 0, 0, 0);
    RwlRaster* raster = RwlGetCameraRaster(camera_);
    auto* p = static_cast<uint8_t*>(RwlGetRasterPixels(raster));
    // Filling by bytes works here because both halves of 0x2222 are equal; stride times 480 rows
    // covers the whole raster, including any padding.
    std::memset(p, 0x22, static_cast<std::size_t>(RwlGetRasterStride(raster)) * 480);
    RwlReleaseRasterPixels(raster);
    ASSERT_GE(d->cursorShowCount, 0);

    // Moving to the current position draws nothing; moving draws and flips.
    d->SetCursorPos(100, 100);
    // The count is taken after the first move, which may show a frame of its own.
    const int shown = port::ddraw::PresentCount();
    d->SetCursorPos(100, 100);
    EXPECT_EQ(port::ddraw::PresentCount(), shown);
    d->SetCursorPos(630, 470);
    EXPECT_EQ(port::ddraw::PresentCount(), shown + 1);
    // The cursor's corner is at (630, 470), so (631, 471) is its pixel (1, 1) on the white
    // diagonal and (632, 471) is its pixel (2, 1), where the camera's old 0x2222 must show
    // through.
    EXPECT_EQ(CameraPixel(631, 471), 0xFFFF) << "the cursor's white diagonal";
    EXPECT_EQ(CameraPixel(632, 471), 0x2222) << "pure red is transparent";

    // Hiding restores only the 10 x 10 part inside the screen from the back raster.
    d->HideCursor();
    EXPECT_EQ(CameraPixel(631, 471), 0x1111);
    EXPECT_EQ(CameraPixel(639, 479), 0x1111);
    // These two pixels lie just left of and just above the cursor; they keep the camera's colour,
    // so the restore did not spill over its rectangle.
    EXPECT_EQ(CameraPixel(629, 470), 0x2222);
    EXPECT_EQ(CameraPixel(630, 469), 0x2222);
    d->ShowCursor();
    EXPECT_EQ(CameraPixel(631, 471), 0xFFFF);

    // The whole back raster reaches the camera, cursor on top.
    EXPECT_EQ(d->CopyBackToScreen(), 1);
    EXPECT_EQ(CameraPixel(0, 0), 0x1111);
    EXPECT_EQ(CameraPixel(632, 471), 0x1111);
    EXPECT_EQ(CameraPixel(633, 473), 0xFFFF);

    // A cursor wholly off the screen has nothing to restore: hiding it shows no new frame.
    d->SetCursorPos(700, 500);
    const int offScreen = port::ddraw::PresentCount();
    d->HideCursor();
    EXPECT_EQ(port::ddraw::PresentCount(), offScreen);
    // Pairs with the hide above, so the show count is balanced before the output is switched back.
    d->ShowCursor();
    SwitchTo2DOutput();
}

// The probe picture's first three pixels are the card's pure red, green and blue: the
// texture format follows them instead of the 1-5-5-5 default.
TEST_F(AcceleratedTest, TextureFormatFollowsTheProbePicture) {
    std::filesystem::create_directories(root_ + "/data/textures");
    const uint8_t pixels[4] = {0, 1, 2, 2};
    const uint8_t colors[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    ASSERT_EQ(WriteBmp8((root_ + "/data/textures/pixfmt.bmp").c_str(), 4, 1, pixels, colors, 3), 1);
    // Must come before Make, because the probe picture is read while the display is constructed.
    SetDeviceFormat(16, 6);
    AcceleratedDisplay* d = Make("Voodoo", 1, 1);
    ASSERT_TRUE(d->open);
    EXPECT_EQ(gTextureRedMask, 0xF800u);
    EXPECT_EQ(gTextureGreenMask, 0x07E0u);
    EXPECT_EQ(gTextureBlueMask, 0x001Fu);
    // The three masks together are 0xFFFF, so no bit is left over, and pure red in 3D output is
    // 0xF800 instead of the default format's 0xFC00.
    EXPECT_EQ(gTextureExtraBits, 0u);
    SwitchTo3DOutput();
    EXPECT_EQ(d->MakeColor(255, 0, 0), 0xF800u);
    SwitchTo2DOutput();
    // A probe that is not a 15- or 16-bit raster ends the program at once with code 1.
    SetDeviceFormat(8, 6);
    // The statement runs in a child process, so its exit does not end the test run and the globals
    // it changes there do not reach this process.
    EXPECT_EXIT(AcceleratedDisplay(nullptr, testsupport::TestWindowProc, "Tarnwick", nullptr, 640,
                                   480, camera_, 1, 1),
                ::testing::ExitedWithCode(1), "");
    // TearDown does not touch the texture format, so the test itself returns the device format and
    // the masks to the 1-5-5-5 default; otherwise the colour checks of later tests would depend on
    // the order of running.
    FollowDisplayFormat();
    gTextureRedMask = 0x7C00;
    gTextureGreenMask = 0x3E0;
    gTextureBlueMask = 0x1F;
    gTextureExtraBits = 0x8000;
}

TEST_F(AcceleratedTest, MissingCursorPictureIsReported) {
    // SetUp has already written the picture, so it is removed here, before Make tries to load it.
    std::filesystem::remove(root_ + "/data/select/cursor.bmp");
    AcceleratedDisplay* d = Make("Software", 0, 1);
    ASSERT_TRUE(d->open);
    EXPECT_EQ(gCardId, -1);
    ASSERT_EQ(port::win32::ShownBoxCount(), 1);
    EXPECT_EQ(port::win32::GetShownBox(0).text, "Error Loading Pixmap 'cursor'");
    // A missing picture does not keep the display from opening: the cursor object exists but is
    // marked invalid, so code that draws it has to look at valid and not just at the pointer.
    ASSERT_NE(d->cursor, nullptr);
    EXPECT_FALSE(d->cursor->valid);
    EXPECT_EQ(d->modeSwitching, 1);
}

} // namespace
