/*
 * Checks pixel packing, drawing, copying and BMP loading on pixmaps backed by DirectDraw surfaces.
 * Make creates the display at a chosen depth and has to run before a pixmap is built, since the
 * pixmap takes the display's DirectDraw object. Drawing tests compare pixels or a text picture of
 * the surface. Loading tests describe a BMP in a BmpSpec, turn it into bytes, write those to a
 * temporary directory and construct a pixmap from the path, then check its valid flag, the number
 * of message boxes and some pixels.
 */
#include "platform/display/bmpHeader.h"
#include "platform/display/ddrwpmap.h"
#include "platform/displayFixture.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace port::ddraw;
using port::win32::GetShownBox;
using port::win32::ShownBoxCount;
using testsupport::DisplayTest;

namespace {

TEST(PixelFormat, ChannelsAndPacking) {
    // The three channel descriptions are globals that other tests also use, so they are saved here
    // and put back at the end.
    const PixelChannel saved[3] = {gRedPixelFormat, gGreenPixelFormat, gBluePixelFormat};
    SetPixelChannel(0xF800, &gRedPixelFormat);
    SetPixelChannel(0x7E0, &gGreenPixelFormat);
    SetPixelChannel(0x1F, &gBluePixelFormat);
    // The shift counts the zero bits below the mask, and the scale takes an 8-bit value down to
    // the mask's width: five bits give 32 / 256 = 0.125.
    EXPECT_EQ(gRedPixelFormat.shift, 11u);
    EXPECT_FLOAT_EQ(gRedPixelFormat.scale, 0.125f);
    EXPECT_EQ(PackColor(255, 0, 0), 0xF800u);
    // The fraction is dropped after scaling: 7 * 0.125 = 0.875 becomes 0, while 255 * 0.125 =
    // 31.875 becomes 31, the full five bits.
    EXPECT_EQ(PackColor(7, 0, 0), 0u);
    EXPECT_EQ(PackColor(0, 255, 255), 0x7FFu);
    PixelChannel c{3, 0x38, 0.5f};
    // A zero mask has no lowest bit to derive a shift from, so only the mask changes and the old
    // shift and scale remain.
    SetPixelChannel(0, &c);
    EXPECT_EQ(c.mask, 0u);
    EXPECT_EQ(c.shift, 3u);
    EXPECT_FLOAT_EQ(c.scale, 0.5f);

    const uint8_t colors[8] = {10, 20, 30, 0, 255, 255, 255, 0}; // blue, green, red
    const uint8_t source[3] = {0, 1, 0};
    uint8_t out[12] = {};
    // An 8-bit target is refused with 0, whereas a 16-bit target with an unsuitable source returns
    // 1 and leaves the output alone. The result alone therefore does not prove that pixels were
    // written.
    EXPECT_EQ(ConvertRow(out, 8, source, 8, colors, 3), 0);
    EXPECT_EQ(ConvertRow(out, 16, source, 24, colors, 3), 1);
    EXPECT_EQ(out[0], 0) << "a source other than 8 bits writes nothing";
    ASSERT_EQ(ConvertRow(out, 24, source, 8, colors, 3), 1);
    // Three-byte pixels keep the table's blue, green, red order. Pixel 0 fills bytes 0 to 2 with
    // 10, 20, 30, and white pixel 1 starts at byte 3.
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[2], 30);
    EXPECT_EQ(out[3], 255);
    ASSERT_EQ(ConvertRow(out, 16, source, 8, colors, 2), 1);
    // Pixel 1 occupies bytes 2 and 3, low byte first.
    EXPECT_EQ(out[2] | (out[3] << 8), 0xFFFF);
    gRedPixelFormat = saved[0];
    gGreenPixelFormat = saved[1];
    gBluePixelFormat = saved[2];
}

// Pixmaps over surfaces of the display's DirectDraw object.
class PixmapTest : public DisplayTest {
protected:
    // Needs an earlier call to Make, because display supplies the DirectDraw object. The caller
    // owns the result.
    std::unique_ptr<DdrawPixmap> New(int w, int h, int keyed = 0) {
        auto p =
            std::make_unique<DdrawPixmap>(display->directDraw, w, h, keyed, nullptr, 0, nullptr);
        EXPECT_TRUE(p->valid);
        return p;
    }
    // Draws the pixmap as text, one line per row, with a hash for a nonzero pixel. Colour 0 looks
    // the same as an empty pixel, so tests draw with other values.
    static std::string Marks(Pixmap& p) {
        std::string s;
        for (int y = 0; y < p.height; ++y, s += '\n')
            for (int x = 0; x < p.width; ++x) s += p.GetPixel(x, y) ? '#' : '.';
        return s;
    }
};

TEST_F(PixmapTest, RectanglesAndLines) {
    Make(16);
    auto p = New(10, 10);
    // Four zero bounds select the whole surface, and the border is two pixels thick.
    p->DrawRect(1, 0, 0, 0, 0);
    EXPECT_EQ(Marks(*p), "##########\n##########\n##......##\n##......##\n##......##\n"
                         "##......##\n##......##\n##......##\n##########\n##########\n");
    // A line must cover the same pixels whichever end it starts from. Five columns over three rows
    // split into steps of 2, 2 and 1.
    for (bool reversed : {false, true}) {
        auto line = New(5, 3);
        if (reversed)
            line->DrawLine(7, 4, 2, 0, 0);
        else
            line->DrawLine(7, 0, 0, 4, 2);
        EXPECT_EQ(Marks(*line), "##...\n..##.\n....#\n") << reversed;
    }
    auto steep = New(2, 4);
    steep->DrawLine(7, 0, 0, 1, 3);
    EXPECT_EQ(Marks(*steep), "#.\n#.\n.#\n.#\n");
    // Outside the surface nothing is read or written.
    p->SetPixel(5, -1, 3);
    p->SetPixel(5, 10, 3);
    EXPECT_EQ(p->GetPixel(100, 100), 0u);
}

TEST_F(PixmapTest, WrappedCopyAndWholeStretch) {
    Make(16);
    auto source = New(1, 100);
    for (int y = 0; y < 100; ++y) source->SetPixel(static_cast<uint32_t>(y + 1), 0, y);
    // Starting rows 90 and -10 are the same place in a source 100 rows high. Thirty rows take 90
    // to 99, with values 91 to 100, and then wrap to rows 0 to 19, with values 1 to 20.
    for (int start : {90, -10}) {
        auto target = New(1, 40);
        source->CopyToWrapped(target.get(), 0, 5, 0, start, 1, 30);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(target->GetPixel(0, 5 + i), 91u + i) << start;
        for (int i = 0; i < 20; ++i) EXPECT_EQ(target->GetPixel(0, 15 + i), 1u + i) << start;
        // Rows 4 and 35 border the copied rows 5 to 34 and must stay untouched.
        EXPECT_EQ(target->GetPixel(0, 4), 0u);
        EXPECT_EQ(target->GetPixel(0, 35), 0u);
    }
    auto small = New(3, 2);
    small->FillRect(9, 0, 0, 0, 0);
    auto big = New(8, 8);
    // Zero sizes stand for the whole source at its own size, so 3 x 2 pixels land at (2, 2)
    // without scaling.
    small->StretchTo(big.get(), 2, 2, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Marks(*big), "........\n........\n..###...\n..###...\n........\n........\n"
                           "........\n........\n");
}

TEST_F(PixmapTest, KeyedBlitsAndDestinationKeyMode) {
    Make(16);
    auto keyed = New(2, 1, 1);
    keyed->SetColorKey(5);
    keyed->SetPixel(5, 0, 0);
    keyed->SetPixel(6, 1, 0);
    auto target = New(2, 1);
    target->FillRect(1, 0, 0, 0, 0);
    // The pixel equal to the key 5 is skipped and leaves the target's 1 visible; the pixel of 6 is
    // copied.
    keyed->CopyTo(target.get(), 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(target->GetPixel(0, 0), 1u);
    EXPECT_EQ(target->GetPixel(1, 0), 6u);

    // The capability is changed before the pixmap is made. With only destination keying on offer,
    // the keyed pixmap enters destKeyMode, and SetColorKey then puts no source key on the surface.
    GetDriverConfig().colorKeyCaps = DDCKEYCAPS_DESTBLT;
    auto destMode = New(2, 1, 1);
    EXPECT_EQ(destMode->destKeyMode, 1);
    destMode->SetColorKey(9);
    DDCOLORKEY key{};
    EXPECT_EQ(destMode->surface->GetColorKey(DDCKEY_SRCBLT, &key), DDERR_NOCOLORKEY);
    EXPECT_EQ(destMode->GetColorKey(), 0u);
}

// A BMP file built field by field so that each field can be damaged.
struct BmpSpec {
    int width = 4;
    int height = 2; // negative: top-down
    int bitCount = 8;
    uint32_t compression = kBmpRgb;
    uint32_t colorsUsed = 2;
    // Entries really written, independent of colorsUsed, so the header can promise more colours
    // than the file holds. The count also moves the pixel offset.
    int tableEntries = 2;
    std::vector<uint8_t> pixelData; // empty: rows of 0, 1, 0, 1
    // Bytes cut from the end of the finished file; a large enough value reaches into the headers.
    int truncateBy = 0;
    // A value of 0 writes the true number of pixel bytes; another value lets the header claim a
    // different size.
    uint32_t imageSize = 0;
};

std::vector<uint8_t> BuildBmp(const BmpSpec& s) {
    std::vector<uint8_t> pixels = s.pixelData;
    if (pixels.empty()) {
        const int rows = s.height < 0 ? -s.height : s.height;
        // BMP rows are padded to a multiple of four bytes: a width of 5 at 8 bits takes 8 bytes.
        const int rowSize = ((s.width * s.bitCount / 8) + 3) & ~3;
        pixels.assign(static_cast<std::size_t>(rowSize * rows), 0);
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < s.width * s.bitCount / 8; ++x) pixels[r * rowSize + x] = x & 1;
    }
    const uint32_t offset = 54 + 4 * static_cast<uint32_t>(s.tableEntries);
    std::vector<uint8_t> out(offset, 0);
    auto put32 = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(s.width));
    put32(22, static_cast<uint32_t>(s.height));
    out[26] = 1;
    out[28] = static_cast<uint8_t>(s.bitCount);
    put32(30, s.compression);
    put32(34, s.imageSize ? s.imageSize : static_cast<uint32_t>(pixels.size()));
    put32(46, s.colorsUsed);
    // Colour 0 is (255, 0, 0) and colour 1 is (254, 0, 40), the values that the loading test
    // expects after conversion. Later entries wrap at 256.
    for (int i = 0; i < s.tableEntries; ++i) {
        out[54 + i * 4 + 0] = static_cast<uint8_t>(i * 40); // blue
        out[54 + i * 4 + 1] = 0;
        out[54 + i * 4 + 2] = static_cast<uint8_t>(255 - i); // red
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    out.resize(out.size() - static_cast<std::size_t>(s.truncateBy));
    return out;
}

std::string WriteFile(const std::string& dir, const std::string& name,
                      const std::vector<uint8_t>& bytes) {
    std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

struct BmpCase {
    const char* name;
    int desktopDepth;
    BmpSpec spec;
    bool valid;
    // The number of message boxes that loading must show. A file can be refused silently, or
    // accepted with a box.
    int assertions;
    const char* fileName = "pic.bmp";
};

// Starts from the default valid file, so a case lists only the fields it changes. The parameter is
// a plain function pointer, which means the lambdas cannot capture.
BmpSpec With(void (*edit)(BmpSpec&)) {
    BmpSpec s;
    edit(s);
    return s;
}

class BmpLoading : public DisplayTest, public ::testing::WithParamInterface<BmpCase> {};

TEST_P(BmpLoading, LoadsOrRefuses) {
    const BmpCase& c = GetParam();
    Make(c.desktopDepth);
    const std::string dir = testsupport::MakeTempDir("bmp");
    const std::string path = WriteFile(dir, c.fileName, BuildBmp(c.spec));
    // Clears boxes left by earlier tests, so the count below belongs to this one load.
    port::win32::ResetShownBoxes();
    DdrawPixmap p(display->directDraw, path.c_str(), 0, 1);
    EXPECT_EQ(p.valid != 0, c.valid);
    EXPECT_EQ(ShownBoxCount(), c.assertions);
    // Refused files have no pixels to check, and compressed cases do not contain the default 0, 1,
    // 0, 1 rows that the rest relies on.
    if (!c.valid || c.spec.compression != kBmpRgb) return;
    // Bottom-up files put their first row at the bottom; top-down ones at the top.
    const int rows = p.height;
    const int firstRowY = c.spec.height < 0 ? 0 : rows - 1;
    if (p.bitsPerPixel == 8) {
        // An 8-bit surface keeps the file's colour numbers beside a table, while deeper surfaces
        // hold colours already converted through that table.
        EXPECT_EQ(p.GetPixel(1, firstRowY), 1u);
        ASSERT_NE(p.GetColorTable(), nullptr);
        EXPECT_EQ(p.GetColorTable()[1], 255) << "red of colour 0";
    } else {
        EXPECT_EQ(p.GetPixel(0, firstRowY), PackColor(255, 0, 0));
        EXPECT_EQ(p.GetPixel(1, firstRowY), PackColor(254, 0, 40));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BmpLoading,
    ::testing::Values(
        BmpCase{"EightBitInto8", 8, BmpSpec{}, true, 0},
        BmpCase{"EightBitInto16", 16, BmpSpec{}, true, 0},
        BmpCase{"TopDown", 16, With([](BmpSpec& s) { s.height = -2; }), true, 0},
        BmpCase{"TooManyColours", 8, With([](BmpSpec& s) {
                    // More than 256 colours brings up one box, yet the picture still loads.
                    s.colorsUsed = 300;
                    s.tableEntries = 300;
                }),
                true, 1},
        BmpCase{"NoColourTableCannotConvert", 16, With([](BmpSpec& s) { s.tableEntries = 0; }),
                false, 0},
        BmpCase{"TwentyFourBitsCannotConvert", 16, With([](BmpSpec& s) {
                    s.bitCount = 24;
                    s.colorsUsed = 0;
                    s.tableEntries = 0;
                }),
                false, 1},
        BmpCase{"FourBits", 8, With([](BmpSpec& s) {
                    s.bitCount = 4;
                    s.colorsUsed = 16;
                    s.tableEntries = 16;
                }),
                false, 1},
        BmpCase{"TruncatedPixels", 16, With([](BmpSpec& s) { s.truncateBy = 3; }), false, 0},
        BmpCase{"TruncatedHeader", 16, With([](BmpSpec& s) {
                    // The file is 54 header bytes plus 8 pixel bytes; cutting 30 leaves 32, which
                    // ends inside the headers.
                    s.tableEntries = 0;
                    s.truncateBy = 30;
                }),
                false, 0},
        BmpCase{"ZeroWidth", 16, With([](BmpSpec& s) { s.width = 0; }), false, 0},
        BmpCase{"MostNegativeHeight", 16, With([](BmpSpec& s) {
                    s.height = INT32_MIN;
                    // Explicit pixels keep BuildBmp from negating INT32_MIN, which has no positive
                    // int counterpart.
                    s.pixelData = {0, 1, 0, 1};
                }),
                false, 0},
        BmpCase{"CapitalExtension", 16, BmpSpec{}, false, 0, "PIC.BMP"},
        BmpCase{"OtherExtension", 16, BmpSpec{}, false, 0, "pic.png"},
        BmpCase{"UnknownCompression", 16, With([](BmpSpec& s) { s.compression = 3; }), false, 0},
        BmpCase{"RleTooLarge", 16, With([](BmpSpec& s) {
                    s.compression = kBmpRle8;
                    // Only the declared size is large; the file itself still carries eight pixel
                    // bytes.
                    s.imageSize = 700000;
                }),
                false, 0},
        // A few bytes declaring a picture larger than the game can show: no surface is made.
        BmpCase{"Rle8Of8192Square", 16, With([](BmpSpec& s) {
                    s.compression = kBmpRle8;
                    s.width = s.height = 8192;
                    // The pair 0, 1 is the RLE8 end-of-picture code. Being nonempty, it also stops
                    // BuildBmp from filling in 8192 rows of default pixels.
                    s.pixelData = {0, 1};
                }),
                false, 0},
        BmpCase{"SideAbove4096", 16, With([](BmpSpec& s) {
                    s.compression = kBmpRle8;
                    // One past the side limit, although 4097 pixels in total are far below the
                    // area limit.
                    s.width = 4097;
                    s.height = -1;
                    s.pixelData = {0, 1};
                }),
                false, 0},
        BmpCase{"MoreThan4MPixels", 16, With([](BmpSpec& s) {
                    s.compression = kBmpRle8;
                    s.width = 2048;
                    // Both sides are allowed, but 2048 * 2049 = 4196352 pixels exceed 4096 * 1024
                    // = 4194304.
                    s.height = 2049;
                    s.pixelData = {0, 1};
                }),
                false, 0},
        BmpCase{"Side4096", 16, With([](BmpSpec& s) {
                    s.compression = kBmpRle8;
                    // Exactly at the side limit, so the picture is accepted.
                    s.width = 4096;
                    s.height = 1;
                    s.pixelData = {0, 1};
                }),
                true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, Rle8RunsStayInsideThePicture) {
    Make(8);
    BmpSpec s;
    s.compression = kBmpRle8;
    // Row 0: a run far past the width, then a literal run of 5 past it; row 1: 2 x 7; end.
    s.pixelData = {200, 3, 0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 2, 7, 0, 1};
    // Then rows past the picture, which must be dropped.
    for (int i = 0; i < 50; ++i) s.pixelData.insert(s.pixelData.end(), {4, 9, 0, 0});
    const std::string dir = testsupport::MakeTempDir("rle8");
    const std::string path = WriteFile(dir, "r.bmp", BuildBmp(s));
    DdrawPixmap p(display->directDraw, path.c_str(), 0, 0);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.GetPixel(0, 1), 3u) << "the first file row is the bottom row";
    // The first run already filled the row, so the literal values 1 to 5 must not overwrite it or
    // spill into the next one.
    EXPECT_EQ(p.GetPixel(3, 1), 3u);
    EXPECT_EQ(p.GetPixel(0, 0), 7u);
    // Row 1 of the file sets only two pixels; the remaining ones stay 0.
    EXPECT_EQ(p.GetPixel(2, 0), 0u);
}

} // namespace
