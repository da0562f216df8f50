/*
 * Checks the run-length encoding of sprites with a transparent colour, and the copying of sprites
 * and pixmaps into rasters. The codec tests work on plain pixel arrays. The drawing tests first
 * need Make(16), which creates the display whose DirectDraw object the pixmaps are built on. They
 * then draw into rasters laid over zeroed vectors, so an untouched pixel reads 0 and the result
 * can be checked by index, row times width plus column. Most of them place the picture partly
 * outside the raster to test the clipping.
 */
#include "platform/display/spritePixmap.h"
#include "platform/displayFixture.h"
#include "port/rwl/rwl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace port::rwl;
using testsupport::DisplayTest;

namespace {

// Encodes tightly packed 16-bit rows, hence the stride of width * 2 bytes. The bytes are copied
// into a vector because FreeSpriteRle releases the encoder's buffer.
std::vector<uint8_t> Encode(const std::vector<uint16_t>& pixels, int width, int height,
                            uint16_t key) {
    SpriteRle rle;
    EncodeSpriteRle(&rle, reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 2,
                    key);
    std::vector<uint8_t> bytes(rle.data, rle.data + rle.size);
    FreeSpriteRle(&rle);
    return bytes;
}

TEST(SpriteCodec, Encodings) {
    const uint16_t k = 0x1234, a = 0x00AA, b = 0xBB00;
    // One transparent pixel is skipped (1, then the count 0, 1), two pixels follow (0, then the
    // count 0, 2, then their four bytes), 2 ends the row and 3 the sprite. Counts have their high
    // byte first, pixels their low byte first. The transparent pixel at the end of the row is not
    // written at all.
    EXPECT_EQ(Encode({k, a, b, k}, 4, 1, k),
              (std::vector<uint8_t>{1, 0, 1, 0, 0, 2, 0xAA, 0x00, 0x00, 0xBB, 2, 3}));
    EXPECT_EQ(Encode({k, k, k}, 3, 1, k), (std::vector<uint8_t>{2, 3}));
    EXPECT_EQ(Encode({a, b}, 2, 1, k),
              (std::vector<uint8_t>{0, 0, 2, 0xAA, 0x00, 0x00, 0xBB, 2, 3}));
    // Without rows there is no row end, just the end code.
    EXPECT_EQ(Encode({}, 0, 0, k), (std::vector<uint8_t>{3}));
}

TEST(SpriteCodec, DecodingSkipsUnknownCodesAndStopsAtTheEnd) {
    const uint16_t k = 0, a = 7;
    std::vector<uint16_t> pixels = {a, k, a, a, k, k, k, a};
    SpriteRle rle;
    EncodeSpriteRle(&rle, reinterpret_cast<const uint8_t*>(pixels.data()), 4, 2, 8, k);
    SpriteDecodeState state;
    // The sprite's corner goes to (10, 20), and the spans come back in those coordinates.
    StartSpriteDecode(&state, &rle, 10, 20, 0, nullptr);
    int x = 0, y = 0;
    const uint8_t* p = nullptr;
    std::vector<std::vector<int>> spans;
    while (int n = NextSpriteSpan(&state, &x, &y, &p)) spans.push_back({x, y, n});
    // Row 0 is "a k a a": one pixel at x = 10 and two at x = 12. Row 1 is "k k k a": one pixel at
    // 10 + 3 = 13, y = 21. A length of 0 means no more spans, which ends the loop above.
    EXPECT_EQ(spans, (std::vector<std::vector<int>>{{10, 20, 1}, {12, 20, 2}, {13, 21, 1}}));
    FreeSpriteRle(&rle);
    // A damaged encoding (unknown codes, a count past the end) ends without reading further.
    uint8_t damaged[] = {9, 200, 0, 0, 50, 1, 2};
    // The holder borrows the local array, so it must not be passed to FreeSpriteRle.
    SpriteRle holder{damaged, sizeof damaged};
    StartSpriteDecode(&state, &holder, 0, 0, 0, nullptr);
    // After the two unknown codes a run of 50 pixels is announced, which needs 100 bytes where two
    // are left. The decoder must return 0 and not hand out a span that runs off the array.
    EXPECT_EQ(NextSpriteSpan(&state, &x, &y, &p), 0);
}

class SpriteDraw : public DisplayTest {
protected:
    // A 6 x 2 sprite: row 0 "K A A K K B", row 1 "B K K K K K".
    std::unique_ptr<SpritePixmap> MakeSprite() {
        // Uses the display, so Make must have been called before.
        auto s = std::make_unique<SpritePixmap>(display->directDraw, 6, 2, 1, nullptr, 0, nullptr);
        s->SetColorKey(kKey);
        // A width and height of 0 stand for the whole pixmap. The fill makes every pixel
        // transparent, and the four SetPixel calls then place the visible ones.
        s->FillRect(kKey, 0, 0, 0, 0);
        s->SetPixel(kA, 1, 0);
        s->SetPixel(kA, 2, 0);
        s->SetPixel(kB, 5, 0);
        s->SetPixel(kB, 0, 1);
        // Must come after the last SetPixel, since the encoding is made from the pixels and colour
        // key as they are at this moment.
        s->EncodeSprite();
        EXPECT_TRUE(s->HasSprite());
        return s;
    }
    // Draws into a raster of three rows that lies directly over the vector. The raster is
    // destroyed before the vector is handed back; the pixels stay in the vector.
    std::vector<uint16_t> DrawAt(SpritePixmap& s, int x, int y, int rasterWidth = 8) {
        std::vector<uint16_t> memory(static_cast<std::size_t>(rasterWidth) * 3, 0);
        RwlRaster* raster = RwlCreateRasterOnMemory(rasterWidth, 3, rasterWidth * 2, memory.data());
        s.DrawSpriteTo(raster, x, y);
        RwlDestroyRaster(raster);
        return memory;
    }
    // None of the three is 0, so a 0 in the result means that nothing was written there.
    static constexpr uint16_t kKey = 0x1F, kA = 0x7E0, kB = 0xF800;
};

TEST_F(SpriteDraw, FastAndClippedPathsAgree) {
    Make(16);
    auto s = MakeSprite();
    // The sprite covers columns 1 to 6 of 8. The span at sprite column 1 lands on 2 and 3, the one
    // at column 5 on 6, and row 1's pixel on index 8 + 1.
    std::vector<uint16_t> inside = DrawAt(*s, 1, 0);
    EXPECT_EQ(inside[2], kA);
    EXPECT_EQ(inside[3], kA);
    EXPECT_EQ(inside[1], 0) << "transparent pixels are skipped";
    EXPECT_EQ(inside[6], kB);
    EXPECT_EQ(inside[8 + 1], kB);
    // Touching the right edge goes through the clipping path with the same picture.
    std::vector<uint16_t> edge = DrawAt(*s, 2, 0);
    EXPECT_EQ(edge[3], kA);
    EXPECT_EQ(edge[7], kB);
    EXPECT_EQ(edge[8 + 2], kB);
    // Left of the raster: the first pixels of each span are dropped.
    std::vector<uint16_t> left = DrawAt(*s, -2, 0);
    EXPECT_EQ(left[0], kA) << "span at x=-1 keeps its second pixel at column 0";
    EXPECT_EQ(left[1], 0);
    EXPECT_EQ(left[3], kB) << "a span starting at x+5 is drawn at column 3 unchanged";
    EXPECT_EQ(left[8], 0) << "row 1's span lies wholly left";
    // Right and below: cut at the edges, nothing past them.
    std::vector<uint16_t> right = DrawAt(*s, 5, 2);
    EXPECT_EQ(right[16 + 6], kA);
    EXPECT_EQ(right[16 + 7], kA);
}

TEST_F(DisplayTest, PixelFormatSwitchAndConversion) {
    Make(16);
    UseTexturePixelFormat();
    // The texture format has five bits a colour and the top bit set: 0x8000 + 0x7C00 = 0xFC00.
    EXPECT_EQ(gDisplay->MakeColor(255, 0, 0), 0xFC00u);
    UseDisplayPixelFormat();
    EXPECT_EQ(gDisplay->MakeColor(255, 0, 0), 0xF800u);
    EXPECT_EQ(gPixelExtraBits, 0u);

    // 555 pixels carried into the 565 format.
    DdrawPixmap target(display->directDraw, 2, 1, 0, nullptr, 0, nullptr);
    // The setting is on just while source555 is created. The target, made before it, keeps the
    // 5-6-5 format, so the copy below has to convert.
    port::ddraw::GetDriverConfig().rgb555 = true;
    DdrawPixmap source555(display->directDraw, 2, 1, 0, nullptr, 0, nullptr);
    port::ddraw::GetDriverConfig().rgb555 = false;
    source555.SetPixel(0x7C00, 0, 0); // red
    source555.SetPixel(0x03E0, 1, 0); // green
    // Green 31 of five bits becomes 248 of 255, and 248 / 4 = 62 of six bits, which is 0x07C0 and
    // not the full 0x07E0.
    ConvertPixmapPixels(&target, 0, 0, &source555, 0, 0, 2, 1);
    EXPECT_EQ(target.GetPixel(0, 0), 0xF800u);
    EXPECT_EQ(target.GetPixel(1, 0), 0x07C0u) << "248 green in six bits";
    // Asks for 5 x 5 pixels where the target has one left, at (1, 0). It takes the source's red
    // first pixel.
    ConvertPixmapPixels(&target, 1, 0, &source555, 0, 0, 5, 5); // clipped, no overrun
    EXPECT_EQ(target.GetPixel(1, 0), 0xF800u);
}

TEST_F(DisplayTest, PixmapCopiedIntoARaster) {
    Make(16);
    DdrawPixmap p(display->directDraw, 3, 2, 0, nullptr, 0, nullptr);
    p.FillRect(0x4321, 0, 0, 0, 0);
    std::vector<uint16_t> memory(4 * 4, 0);
    RwlRaster* raster = RwlCreateRasterOnMemory(4, 4, 8, memory.data());
    // The zero size takes the whole 3 x 2 pixmap. From (2, 3) in a 4 x 4 raster there is room for
    // two columns and one row.
    CopyPixmapToRaster(raster, 2, 3, &p, 0, 0, 0, 0);
    EXPECT_EQ(memory[3 * 4 + 2], 0x4321);
    EXPECT_EQ(memory[3 * 4 + 3], 0x4321);
    EXPECT_EQ(memory[2 * 4 + 2], 0) << "only the part inside the raster is copied";
    RwlDestroyRaster(raster);
}

// A copy that starts left of or above the raster, or before the pixmap's corner, is cut there
// and moves the other side's start along.
TEST_F(DisplayTest, PixmapCopyStartingOutsideIsCutAtTheEdge) {
    Make(16);
    DdrawPixmap p(display->directDraw, 3, 2, 0, nullptr, 0, nullptr);
    // Each pixel's value tells its place: the high byte is the row + 1, the low byte the column +
    // 1. Pixmap (1, 1) holds 0x202, and no pixel is 0.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) p.SetPixel(0x100 * (y + 1) + x + 1, x, y);
    std::vector<uint16_t> memory(4 * 4, 0);
    RwlRaster* raster = RwlCreateRasterOnMemory(4, 4, 8, memory.data());
    CopyPixmapToRaster(raster, -1, -1, &p, 0, 0, 0, 0);
    EXPECT_EQ(memory[0], 0x202) << "raster (0,0) takes pixmap (1,1)";
    EXPECT_EQ(memory[1], 0x203);
    EXPECT_EQ(memory[2], 0);
    EXPECT_EQ(memory[4], 0) << "only one pixmap row is left below the cut";
    // Wiped so that pixels of the first copy cannot pass for pixels of the second.
    std::fill(memory.begin(), memory.end(), 0);
    // One column and one row lie before the pixmap's corner. The 3 x 2 block shrinks to 2 x 1 and
    // its target moves from (1, 1) to (2, 2).
    CopyPixmapToRaster(raster, 1, 1, &p, -1, -1, 3, 2);
    EXPECT_EQ(memory[1 * 4 + 1], 0) << "the part before the pixmap's corner is not copied";
    EXPECT_EQ(memory[2 * 4 + 2], 0x101) << "pixmap (0,0) lands one further in";
    EXPECT_EQ(memory[2 * 4 + 3], 0x102);
    EXPECT_EQ(memory[3 * 4 + 2], 0) << "the height was cut to one row";
    RwlDestroyRaster(raster);
}

// 16-bit pictures copied into an 8-bit raster stay inside the raster's rows (under ASan an
// overrun of the raster's own memory is reported).
TEST_F(SpriteDraw, SixteenBitPicturesIntoAnEightBitRasterStayInside) {
    Make(16);
    DdrawPixmap p(display->directDraw, 3, 2, 0, nullptr, 0, nullptr);
    p.FillRect(0x4321, 0, 0, 0, 0);
    auto s = MakeSprite();
    for (int x : {0, 1}) {
        RwlRaster* raster = RwlCreateRaster(8, 2, 8);
        ASSERT_EQ(RwlGetRasterDepth(raster), 8);
        CopyPixmapToRaster(raster, 5, 1, &p, 0, 0, 0, 0);
        // Row 1 of the sprite has its one visible pixel at column x, 0 or 1, so it leaves the
        // copy's pixel at column 7 alone.
        s->DrawSpriteTo(raster, x, 0);
        const auto* pixels = static_cast<const uint8_t*>(RwlGetRasterPixels(raster));
        // The copy fills columns 5 to 7 of row 1, one byte a pixel, and 0x21 is the low byte of
        // 0x4321.
        EXPECT_EQ(pixels[8 + 7], 0x21) << "the copy reaches the last column and no further";
        RwlReleaseRasterPixels(raster);
        RwlDestroyRaster(raster);
    }
    // A raster without memory is reported and keeps no lock.
    RwlRaster* empty = RwlCreateRasterOnMemory(8, 2, 16, nullptr);
    ASSERT_NE(empty, nullptr);
    port::win32::ResetShownBoxes();
    s->DrawSpriteTo(empty, 0, 0);
    EXPECT_EQ(port::win32::ShownBoxCount(), 1);
    // Releasing returns 0 because the failed draw left nothing locked.
    EXPECT_EQ(RwlReleaseRasterPixels(empty), 0);
    RwlDestroyRaster(empty);
}

} // namespace
