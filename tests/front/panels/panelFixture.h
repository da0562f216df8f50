// A 640 x 480 display with the panels' fonts and box picture: every font is one monospaced
// sheet (characters 32-126, each 4 columns of ink and 1 of spacing, 8 rows a line) and
// "infobg" is a 360 x 230 picture.
#pragma once

#include "front/panels/panel.h"
#include "front/screens/fontRef.h"
#include "platform/core/devFile.h"
#include "platform/display/bmpHeader.h"
#include "platform/display/font.h"
#include "platform/displayFixture.h"
#include "platform/fontFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The sizes below build on each other: a character advances 4 + 1 = 5 pixels and a line is 6 + 2 =
// 8 high. Tests compute positions from these, so the written sheet and metrics have to agree with
// them.
inline constexpr int kGlyphColumns = 4;
inline constexpr int kCharWidth = kGlyphColumns + 1;
inline constexpr int kSheetRows = 6;
inline constexpr int kLineHeight = kSheetRows + 2;
inline constexpr int kInfoWidth = 360;
inline constexpr int kInfoHeight = 230;

// The width of a text in the test fonts.
inline int TextWidth(const std::string& text) {
    return static_cast<int>(text.size()) * kCharWidth;
}

inline void WritePanelData(const std::string& root) {
    std::filesystem::create_directories(root + "/data/fonts");
    std::filesystem::create_directories(root + "/data/hud");
    const int count = 127 - 32;
    const int width = count * kGlyphColumns;
    std::vector<uint8_t> pixels(size_t(width) * kSheetRows, 0);
    // A pixel is ink when bit (row + col) % 6 of the character's number is set, which gives
    // slanted patterns that differ between neighbouring characters. For '!', number 1, that is row
    // 0 column 0, row 3 column 3, row 4 column 2 and row 5 column 1. The space, number 0, stays
    // empty.
    for (int c = 0; c < count; ++c)
        for (int row = 0; row < kSheetRows; ++row)
            for (int col = 0; col < kGlyphColumns; ++col)
                if (c != 0 && ((c >> ((row + col) % 6)) & 1))
                    pixels[size_t(row) * width + c * kGlyphColumns + col] = 1;
    const uint8_t colors[2 * 3] = {0, 0, 0, 250, 250, 40};
    WriteBmp8((root + "/data/fonts/mono.bmp").c_str(), width, kSheetRows, pixels.data(), colors, 2);
    // One entry more than there are codes, so the last code has an end too. 'A' starts at column
    // 132 and 'B' at 136. Codes below 32 and above 126 start where the next one does and so have
    // no width.
    int32_t positions[257];
    for (int c = 0; c < 257; ++c)
        positions[c] = c < 32 ? 0 : (c <= 127 ? (c - 32) * kGlyphColumns : width);
    // The five fonts share one sheet, so a text is equally wide in whichever of them a panel uses.
    for (const char* name : {"ylws01s", "ylws01m", "ylws02m", "blku03l", "blku01s"})
        WriteRasterFontMetrics((root + "/data/fonts/" + name + ".rsf").c_str(), "mono.bmp",
                               positions);
    // The box picture: a border of colour 1 around colour 2, its corner colour 0.
    std::vector<uint8_t> box(size_t(kInfoWidth) * kInfoHeight, 2);
    for (int y = 0; y < kInfoHeight; ++y)
        for (int x = 0; x < kInfoWidth; ++x)
            if (x < 4 || y < 4 || x >= kInfoWidth - 4 || y >= kInfoHeight - 4)
                box[size_t(y) * kInfoWidth + x] = 1;
    box[0] = 0;
    const uint8_t boxColors[3 * 3] = {0, 0, 0, 90, 90, 120, 30, 30, 60};
    WriteBmp8((root + "/data/hud/infobg.bmp").c_str(), kInfoWidth, kInfoHeight, box.data(),
              boxColors, 3);
}

// The HUD's pictures: "hud12" 640 x 85 with a gradient and framed areas, 100 x 10 gauges
// (the frame "pillmk2" black inside, its key) and a 200 x 70 radar.
inline void WriteHudPictures(const std::string& root) {
    // Calls colourOf for each pixel and writes the indices it returns with one shared palette of
    // eight colours, so an index must stay below 8.
    auto write = [&](const char* name, int w, int h, auto colourOf) {
        std::vector<uint8_t> pixels(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = colourOf(x, y, w, h);
        uint8_t colors[8 * 3] = {0,   0,   0, 40,  40,  70,  70, 70, 110, 0,  200, 0,
                                 200, 120, 0, 230, 230, 230, 0,  60, 0,   20, 20,  40};
        WriteBmp8((root + "/data/hud/" + name + ".bmp").c_str(), w, h, pixels.data(), colors, 8);
    };
    write("hud12", 640, 85, [](int x, int y, int, int) -> uint8_t {
        // Two areas of 100 x 14 and one of 204 x 74 get colour 7. The rest is cells of 80 x 30
        // that alternate between 1 and 2: at x 200, y 40 the sum is 2 + 1 = 3, giving colour 2.
        if ((x >= 51 && x < 151 && ((y >= 11 && y < 25) || (y >= 65 && y < 79))) ||
            (x >= 228 && x < 432 && y >= 8 && y < 82))
            return 7;
        return uint8_t(1 + (x / 80 + y / 30) % 2);
    });
    write("health2", 100, 10, [](int, int, int, int) -> uint8_t { return 3; });
    write("temp2", 100, 10, [](int, int, int, int) -> uint8_t { return 4; });
    write("pillbk2", 100, 10, [](int, int, int, int) -> uint8_t { return 7; });
    write("pillmk2", 100, 10, [](int x, int y, int w, int h) -> uint8_t {
        return x == 0 || y == 0 || x == w - 1 || y == h - 1 ? 5 : 0;
    });
    write("face0", 40, 40, [](int x, int y, int, int) -> uint8_t {
        const int dx = x - 20, dy = y - 20;
        // A disc about 17 pixels in radius around the picture's centre.
        return dx * dx + dy * dy < 300 ? 4 : 7;
    });
    write("radar12", 200, 70,
          [](int x, int y, int, int) -> uint8_t { return x % 20 == 0 || y % 20 == 5 ? 3 : 6; });
}

class PanelTest : public DisplayTest {
protected:
    // Called from SetUp and not from a constructor, so a derived fixture's override takes effect.
    virtual int Depth() const { return 16; }
    void SetUp() override {
        DisplayTest::SetUp();
        root = MakeTempDir("panels");
        gRootDirectory = root;
        gInstallationType = 0;
        // The files are written and the root is set before the display is made, so fonts and
        // pictures can be found from the first panel on.
        WritePanelData(root);
        Make(Depth());
        ResetPanelCount();
        ClearDirtyRects();
    }
    void TearDown() override {
        // The cached fonts are dropped while the display still exists, and the root is cleared
        // last.
        FlushFontCache();
        ClearDirtyRects();
        DisplayTest::TearDown();
        gRootDirectory.clear();
    }
    std::string root;
};

} // namespace testsupport
