// Pictures and text drawn into a 640 x 480 display at 8 and 16 bits, compared with golden
// frames of what the window shows.
#include "platform/display/bmpHeader.h"
#include "platform/display/displayPalette.h"
#include "platform/display/font.h"
#include "platform/display/rsutils.h"
#include "platform/displayFixture.h"
#include "platform/fontFixture.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using port::win32::PALETTEENTRY;
using testsupport::DisplayTest;

namespace {

// The parameter is the colour depth in bits; each depth is compared with a golden frame of its
// own.
class DisplayPicture : public DisplayTest, public ::testing::WithParamInterface<int> {};

// A 32 x 16 picture of 16 colours: vertical bands of a red-to-green ramp, a black frame
// (the transparent colour) and a white diagonal.
std::string WritePicture(const std::string& dir) {
    std::vector<uint8_t> pixels(32 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            // Each band is three pixels wide: x = 0 to 2 gives colour 1, and x = 30 gives 1 + 10 %
            // 14 = 11. Colours 12 to 14 are in the table but do not occur in the picture.
            uint8_t c = static_cast<uint8_t>(1 + x / 3 % 14);
            if (x == 0 || y == 0 || x == 31 || y == 15) c = 0;
            // Set after the frame, so the diagonal wins where they meet: (0, 0) and (30, 15) are
            // white and not transparent.
            if (x == y * 2) c = 15;
            pixels[y * 32 + x] = c;
        }
    uint8_t colors[16 * 3] = {};
    for (int k = 1; k < 15; ++k) {
        // The ramp stops at k = 14, where 14 * 18 = 252 still fits a byte and red is down to 3; k
        // = 15 would overflow both.
        colors[k * 3] = static_cast<uint8_t>(255 - k * 18);
        colors[k * 3 + 1] = static_cast<uint8_t>(k * 18);
        colors[k * 3 + 2] = 40;
    }
    colors[45] = colors[46] = colors[47] = 255;
    const std::string path = dir + "/data/select/picture.bmp";
    std::filesystem::create_directories(dir + "/data/select");
    WriteBmp8(path.c_str(), 32, 16, pixels.data(), colors, 16);
    return path;
}

TEST_P(DisplayPicture, MatchesGolden) {
    const int depth = GetParam();
    const std::string root = testsupport::MakeFontTree();
    PalettedDisplay* d = Make(depth);
    ASSERT_TRUE(d->open);
    DisplayPalette* palette = nullptr;
    // At 8 bits colours are looked up in the palette, so it must be set before the first MakeColor
    // below. At 16 bits the pointer stays null.
    if (depth == 8) {
        PALETTEENTRY entries[256];
        Make332Palette(entries);
        palette = d->CreatePalette(0, 256, entries, nullptr);
        ASSERT_NE(palette, nullptr);
        d->SetPalette(palette);
        d->RealizePalette();
    }
    Pixmap* back = d->GetDrawRaster();
    back->FillRect(d->MakeColor(0, 0, 96), 0, 0, 0, 0);
    back->DrawRect(d->MakeColor(255, 255, 0), 16, 16, 300, 120);
    back->DrawLine(d->MakeColor(255, 255, 255), 16, 150, 310, 230);
    back->DrawLine(d->MakeColor(0, 255, 0), 40, 300, 60, 150);

    // The path is a temporary string that lives until the end of this statement, long enough for
    // LoadPixmap to read through c_str.
    std::unique_ptr<Pixmap> picture(d->LoadPixmap(WritePicture(root).c_str(), 1, 1));
    ASSERT_TRUE(picture && picture->valid);
    picture->CopyTo(back, 340, 20, 0, 0, 0, 0);
    // From 32 x 16 to 96 x 48 is threefold in both directions, so each source pixel should cover a
    // 3 x 3 block.
    picture->StretchTo(back, 340, 60, 96, 48, 0, 0, 0, 0);
    picture->CopyTo(back, 460, 20, 8, 4, 16, 8);

    GdiFont text("default", 0, 0);
    text.SetColor(255, 255, 255);
    text.DrawText(back, 20, 250, "Tarnwick 640 x 480");
    GdiFont big("bigandbold", 0, 0);
    big.SetColor(255, 128, 0);
    big.DrawText(back, 20, 280, "Ball");
    GdiFont centred("typewriter", 0, 0);
    centred.SetAlign(2);
    centred.transparent = 0;
    centred.SetBackColor(0, 0, 0);
    centred.SetColor(0, 255, 255);
    centred.DrawText(back, 480, 400, "centred text");

    RasterFont blocks("blocks", 0, 0);
    ASSERT_NE(blocks.sheet, nullptr);
    // The hex escape stands last because it would swallow any hex digits that followed it; it
    // gives character 200, which lies above the ASCII range.
    blocks.DrawText(back, 340, 200, "ABCA\xC8");
    blocks.transparent = 0;
    blocks.SetBackColor(128, 128, 128);
    blocks.DrawText(back, 340, 230, "CAB");

    ASSERT_EQ(d->Present(), 1);
    EXPECT_TRUE(
        testsupport::MatchesGolden(Shown(), "display/picture" + std::to_string(depth) + ".png"));
    // The picture was loaded while the palette was in use, so it is released first. At 16 bits
    // FreePalette is called with null.
    picture.reset();
    d->FreePalette(palette);
}

INSTANTIATE_TEST_SUITE_P(Depths, DisplayPicture, ::testing::Values(8, 16),
                         [](const auto& info) { return std::to_string(info.param) + "Bits"; });

} // namespace
