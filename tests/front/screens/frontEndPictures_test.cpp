/*
 * Checks how front-end pictures are found on disk, shown on the front raster and snapshotted.
 * ShowPicture clears the screen, takes the palette from a cache of eight entries or loads it, and
 * loads the picture itself anew on each call. CountingDisplay makes those loads visible. The
 * palette cache, the snapshot and the enabling flag are globals, so the fixture puts them back
 * after each test.
 */
#include "front/screens/frontEndPictures.h"
#include "platform/core/devFile.h"
#include "platform/display/bmpHeader.h"
#include "platform/displayFixture.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A paletted display that counts what it loads.
class CountingDisplay : public PalettedDisplay {
public:
    using PalettedDisplay::PalettedDisplay;
    // Counted before the call is passed on, so a load that fails counts too.
    DisplayPalette* LoadPalette(const char* fileName) override {
        ++paletteLoads;
        return PalettedDisplay::LoadPalette(fileName);
    }
    Pixmap* LoadPixmap(const char* fileName, int keyed, int keep) override {
        ++pictureLoads;
        return PalettedDisplay::LoadPixmap(fileName, keyed, keep);
    }
    int paletteLoads = 0;
    int pictureLoads = 0;
};

class FrontEndPictures : public testsupport::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        root = testsupport::MakeTempDir("pictures");
        gRootDirectory = root;
        gInstallationType = 0;
        // The depth has to be applied before the display is built. The expected pixels are 16-bit
        // values with five bits of red at the top: red 248 is 31 in five bits, and 31 shifted up
        // by 11 gives 0xF800.
        port::ddraw::GetDriverConfig().desktopDepth = 16;
        port::ddraw::ApplyDriverConfig();
        counting = std::make_unique<CountingDisplay>(
            nullptr, testsupport::TestWindowProc, "Tarnwick", nullptr, 640, 480, 0xFFFFFFFFu, 0, 0);
        gDisplay = counting.get();
        gPicturesEnabled = 1;
    }
    void TearDown() override {
        // Snapshot and palettes came from the display, so they are given back while it still
        // exists. gDisplay is cleared before the object it points to is deleted.
        ReleaseScreenSnapshot();
        FreePicturePaletteCache();
        gPicturesEnabled = 1;
        gDisplay = nullptr;
        counting.reset();
        DisplayTest::TearDown();
    }
    // A 4 x 4 picture of one colour (index 1) in dir.
    void Write(const std::string& dir, const std::string& name, uint8_t red) {
        std::filesystem::create_directories(root + "/" + dir);
        // All 16 pixels have index 1. Entry 0 of the colours is black and entry 1 is (red, 0, 0),
        // so the whole picture shows the red that was passed in.
        std::vector<uint8_t> pixels(16, 1);
        const uint8_t colors[6] = {0, 0, 0, red, 0, 0};
        WriteBmp8((root + "/" + dir + "/" + name + ".bmp").c_str(), 4, 4, pixels.data(), colors, 2);
    }
    std::string root;
    std::unique_ptr<CountingDisplay> counting;
};

TEST_F(FrontEndPictures, PathsByKind) {
    Write("data/select", "title", 200);
    Write("data/select/control", "config", 200);
    Write("data/select/control/buttons", "ok", 200);
    EXPECT_NE(std::string(GetFrontEndFilePath(0, "title")).find("data\\select\\title.bmp"),
              std::string::npos);
    EXPECT_NE(std::string(GetFrontEndFilePath(5, "config")).find("control\\config.bmp"),
              std::string::npos);
    EXPECT_NE(std::string(GetFrontEndFilePath(4, "ok")).find("control\\buttons\\ok.bmp"),
              std::string::npos);
    // Missing files and unknown kinds give the bare name back.
    EXPECT_STREQ(GetFrontEndFilePath(1, "title"), "title");
    EXPECT_STREQ(GetFrontEndFilePath(7, "title"), "title");
    EXPECT_STREQ(GetFrontEndFilePath(-1, "title"), "title");
    // Even the bare name comes back in the shared buffer. The next call writes over it, so a
    // caller that needs two paths at once must copy the first.
    EXPECT_EQ(GetFrontEndFilePath(0, "x"), gFrontEndPath);
}

TEST_F(FrontEndPictures, ShowsThePictureReadingItsPaletteOnce) {
    Write("data/select", "red", 248);
    Pixmap* front = gDisplay->GetFrontRaster();
    // White beforehand, so that the 0 at (10, 10), outside the 4 x 4 picture, can only come from
    // clearing.
    front->FillRect(0xFFFF, 0, 0, 0, 0);
    ShowPicture("red");
    EXPECT_EQ(front->GetPixel(1, 1), 0xF800u);
    EXPECT_EQ(front->GetPixel(10, 10), 0u) << "the rest of the screen is cleared";
    ShowPicture("red");
    EXPECT_EQ(counting->paletteLoads, 1);
    EXPECT_EQ(counting->pictureLoads, 2);
    EXPECT_EQ(gPicturePaletteCount, 1);
}

TEST_F(FrontEndPictures, NinthPictureDropsTheOldestEntry) {
    // p0 to p7 fill the eight entries. Showing p0 again finds its entry but does not move it, so
    // p8 pushes out p0 and p1 comes first. Loading p0 once more then pushes out p1: p2 is first
    // and p0 is last, in entry 7.
    for (int i = 0; i < 9; ++i) Write("data/select", "p" + std::to_string(i), 100);
    ShowPicture("p0");
    for (int i = 1; i < 8; ++i) ShowPicture(("p" + std::to_string(i)).c_str());
    ShowPicture("p0"); // most recently shown, still the oldest entry
    EXPECT_EQ(counting->paletteLoads, 8);
    ShowPicture("p8");
    EXPECT_EQ(counting->paletteLoads, 9);
    EXPECT_EQ(gPicturePaletteCount, 8);
    EXPECT_STREQ(gPicturePaletteCache[0].name, "p1");
    ShowPicture("p0");
    EXPECT_EQ(counting->paletteLoads, 10);
    EXPECT_STREQ(gPicturePaletteCache[0].name, "p2");
    EXPECT_STREQ(gPicturePaletteCache[7].name, "p0");
}

TEST_F(FrontEndPictures, NamesDifferingInCaseAreTwoEntries) {
    Write("data/select", "title4bk", 100);
    ShowPicture("title4bk");
    // Gets an entry of its own even where the file system finds no file by this spelling, because
    // a failed palette load is cached too.
    ShowPicture("Title4bk");
    EXPECT_EQ(counting->paletteLoads, 2);
    EXPECT_EQ(gPicturePaletteCount, 2);
}

TEST_F(FrontEndPictures, MissingPictureLeavesTheScreenCleared) {
    Pixmap* front = gDisplay->GetFrontRaster();
    front->FillRect(0xFFFF, 0, 0, 0, 0);
    ShowPicture("nonesuch");
    EXPECT_EQ(front->GetPixel(5, 5), 0u);
    // The empty entry spares a second attempt at the file when the same name is shown again.
    EXPECT_EQ(gPicturePaletteCount, 1) << "a palette that did not load is cached as none";
}

TEST_F(FrontEndPictures, NothingIsDrawnAfterShutdown) {
    Write("data/select", "red", 248);
    gPicturesEnabled = 0;
    Pixmap* front = gDisplay->GetFrontRaster();
    front->FillRect(0x1234, 0, 0, 0, 0);
    ShowPicture("red");
    // The old colour is still there, so the call returns before it clears the screen, not just
    // before it draws.
    EXPECT_EQ(front->GetPixel(1, 1), 0x1234u);
    EXPECT_EQ(counting->pictureLoads, 0);
}

TEST_F(FrontEndPictures, SnapshotReusesItsRaster) {
    Pixmap* front = gDisplay->GetFrontRaster();
    front->FillRect(0x07E0, 0, 0, 0, 0);
    SnapshotScreen();
    // Kept for comparison: the second snapshot must have the same address but the new contents,
    // 0x001F in place of 0x07E0.
    Pixmap* first = gScreenSnapshot;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 640);
    EXPECT_EQ(first->GetPixel(100, 100), 0x07E0u);
    front->FillRect(0x001F, 0, 0, 0, 0);
    SnapshotScreen();
    EXPECT_EQ(gScreenSnapshot, first);
    EXPECT_EQ(first->GetPixel(100, 100), 0x001Fu);
    ReleaseScreenSnapshot();
    EXPECT_EQ(gScreenSnapshot, nullptr);
}

} // namespace
