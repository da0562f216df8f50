/*
 * Checks the table of named fonts, the GDI fonts that use it, and the raster fonts that take their
 * glyphs from a picture and a metric file. Sizes and widths are compared first, then text is drawn
 * into the display's back raster and single pixels are read back. Each drawing test opens a
 * display with Make, since pixmaps and colours come from gDisplay. The raster font tests also need
 * the font tree on disk, and write broken metric files into it to see what a font keeps when
 * loading fails.
 */
#include "platform/display/font.h"
#include "platform/displayFixture.h"
#include "platform/fontFixture.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::DisplayTest;

namespace {

TEST(LogFonts, TableLookup) {
    // The lookup ignores case: other callers ask for the same row as "bigandbold".
    const port::win32::LOGFONT* row = FindNamedLogFont("BigAndBold");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->lfHeight, 40);
    EXPECT_EQ(row->lfWidth, 30);
    EXPECT_EQ(row->lfWeight, 700);
    EXPECT_EQ(FindNamedLogFont("typewriter")->lfCharSet, port::win32::OEM_CHARSET);
    EXPECT_EQ(FindNamedLogFont("bigass")->lfHeight, 120);
    EXPECT_EQ(FindNamedLogFont("nonesuch"), nullptr);
    // A null name is allowed and finds nothing, just like an unknown one.
    EXPECT_EQ(FindNamedLogFont(nullptr), nullptr);
}

TEST_F(DisplayTest, GdiFontFacesAndMetrics) {
    Make(16);
    GdiFont plain(nullptr, 50, 50);
    EXPECT_EQ(plain.logFont.lfHeight, 0) << "the default row keeps its own sizes";
    EXPECT_EQ(plain.logFont.lfWidth, 0);
    EXPECT_GT(plain.GetHeight(), 0);
    GdiFont numeral("numeral", 0, 0);
    // A width of 0 is worked out from the height: asking for 30 high gives 10 wide. The metrics
    // are checked as well, to show that the real font was rebuilt and not just its description.
    numeral.SetFace("numeral", 0, 30);
    EXPECT_EQ(numeral.logFont.lfHeight, 30);
    EXPECT_EQ(numeral.logFont.lfWidth, 10);
    EXPECT_EQ(numeral.GetHeight(), 30);
    EXPECT_EQ(numeral.metrics.tmAveCharWidth, 10);
    numeral.SetFace("nonesuch", 5, 5);
    EXPECT_EQ(numeral.GetHeight(), 30) << "an unknown face changes nothing";
    int w = 0, h = 0;
    numeral.GetTextSize("0123", &w, &h);
    EXPECT_EQ(h, 30);
    EXPECT_GT(w, 20);
    EXPECT_EQ(numeral.GetCharWidth('1') > 0, true);
    numeral.SetAlign(2);
    // The alignment is stored as the GDI value, and 2 becomes 6, which is TA_CENTER. The value 5
    // below is out of range and leaves the old alignment in place.
    EXPECT_EQ(numeral.alignment, 6);
    numeral.SetAlign(5);
    EXPECT_EQ(numeral.alignment, 6);
}

TEST_F(DisplayTest, GdiTextLandsInThePixmapWithItsColours) {
    Make(16);
    GdiFont font("default", 0, 0);
    font.SetColor(255, 0, 0);
    Pixmap* back = gDisplay->GetDrawRaster();
    back->FillRect(0, 0, 0, 0, 0);
    font.DrawText(back, 10, 10, "Hello");
    int red = 0, other = 0;
    // Counts pixels in the area around the text: each must be either pure red or the untouched
    // background, so any blended edge colour would show up in other.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            uint32_t v = back->GetPixel(x, y);
            if (v == 0xF800)
                ++red;
            else if (v)
                ++other;
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(back->GetPixel(5, 5), 0u);
    // Opaque: the background colour fills the text's extent.
    font.transparent = 0;
    font.SetBackColor(0, 0, 255);
    font.DrawText(back, 10, 100, "Hi");
    // The corner of the text's box, where a transparent font would have left the old pixel.
    EXPECT_EQ(back->GetPixel(10, 100), 0x001Fu);
}

class RasterFontTest : public DisplayTest {
protected:
    // The base fixture is set up first; the font files must then be on disk before any test
    // constructs a RasterFont.
    void SetUp() override {
        DisplayTest::SetUp();
        testsupport::MakeFontTree();
    }
};

TEST_F(RasterFontTest, MetricFileGroupsAndMargins) {
    Make(16);
    RasterFont font("blocks", 0, 0);
    ASSERT_NE(font.sheet, nullptr);
    // The height is the sheet's 12 rows plus 2 for the margins, the 14 that GetTextSize reports
    // below.
    EXPECT_EQ(font.GetHeight(), testsupport::kSheetHeight + 2);
    EXPECT_EQ(font.GetCharWidth('A'), 6);
    EXPECT_EQ(font.GetCharWidth('B'), 7);
    EXPECT_EQ(font.GetCharWidth('C'), 7);
    EXPECT_EQ(font.GetCharWidth('@'), 0);
    EXPECT_EQ(font.GetCharWidth('D'), 0) << "between groups";
    EXPECT_EQ(font.GetCharWidth('\xC8'), 4) << "characters above 127 index as unsigned";
    EXPECT_EQ(font.GetCharWidth('\xFF'), 0);
    int w = 0, h = 0;
    font.GetTextSize("AB\xC8", &w, &h);
    // The text width is the plain sum of the character widths: 6 + 7 + 4 = 17.
    EXPECT_EQ(w, 17);
    EXPECT_EQ(h, 14);
    // The colour left out when drawing is taken from the sheet's top left pixel, so that pixel
    // must be background.
    EXPECT_EQ(font.GetColorKey(), font.sheet->GetPixel(0, 0));
}

TEST_F(RasterFontTest, DrawsKeyedGlyphsAndFillsWhenOpaque) {
    Make(16);
    RasterFont font("blocks", 0, 0);
    Pixmap* back = gDisplay->GetDrawRaster();
    back->FillRect(0x1234, 0, 0, 0, 0);
    // A character without a glyph returns a width of 0, so text drawing does not advance for it.
    EXPECT_EQ(font.DrawChar(back, 0, 0, 'Z'), 0);
    EXPECT_EQ(font.DrawChar(back, 10, 10, 'A'), 6);
    EXPECT_EQ(back->GetPixel(10, 11), 0x1234u) << "the sheet's background is keyed out";
    EXPECT_EQ(back->GetPixel(10, 13), gDisplay->MakeColor(255, 64, 64));
    EXPECT_EQ(back->GetPixel(14, 13), 0x1234u) << "glyph column 5 is empty";
    font.transparent = 0;
    font.SetBackColor(0, 0, 255);
    font.DrawText(back, 100, 100, "AB");
    const uint32_t blue = gDisplay->MakeColor(0, 0, 255);
    // "AB" is 6 + 7 = 13 wide and 14 high, so the fill covers columns 100 to 112 and rows 100 to
    // 113; the checks sit on its corners and one pixel beyond.
    EXPECT_EQ(back->GetPixel(100, 100), blue);
    EXPECT_EQ(back->GetPixel(112, 113), blue);
    EXPECT_EQ(back->GetPixel(113, 100), 0x1234u) << "exactly the text's size";
    EXPECT_EQ(back->GetPixel(100, 114), 0x1234u);
}

TEST_F(RasterFontTest, WrittenMetricsLoadTheSameGlyphs) {
    Make(16);
    RasterFont font("blocks", 0, 0);
    ASSERT_EQ(WriteRasterFontMetrics((gRootDirectory + "/data/fonts/copy.rsf").c_str(),
                                     "blocks.bmp", font.positions),
              1);
    RasterFont copy("copy", 0, 0);
    ASSERT_NE(copy.sheet, nullptr);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(copy.GetCharWidth(static_cast<char>(c)), font.GetCharWidth(static_cast<char>(c)))
            << c;
    for (int c = 0; c < 256; ++c) {
        // Positions are compared only for characters that have a glyph; for the others only the
        // zero width has to survive the round trip.
        if (font.GetCharWidth(static_cast<char>(c))) {
            EXPECT_EQ(copy.positions[c], font.positions[c]) << c;
        }
    }
}

TEST_F(RasterFontTest, MissingOrBrokenFilesKeepWhatTheFontHad) {
    Make(16);
    RasterFont none("nonesuch", 0, 0);
    EXPECT_EQ(none.GetHeight(), 0);
    EXPECT_EQ(none.DrawChar(gDisplay->GetDrawRaster(), 0, 0, 'A'), 0);
    RasterFont font("blocks", 0, 0);
    // Kept so that the failed load below can be shown to leave the very same sheet in place.
    Pixmap* sheet = font.sheet;
    testsupport::WriteText(gRootDirectory + "/data/fonts/cut.rsf", "blocks.bmp\nC\n3\n12\n");
    font.SetFace("cut", 0, 0);
    EXPECT_EQ(font.sheet, sheet) << "a file ending inside a group is dropped";
    EXPECT_EQ(font.GetCharWidth('B'), 7);
    // This file is complete but has negative and oversized numbers. It is accepted and replaces
    // the sheet, and the loop over all 256 characters makes sure no width turns out negative.
    testsupport::WriteText(gRootDirectory + "/data/fonts/odd.rsf",
                           "blocks.bmp\nC\n-5\n\x7F\n2\n999999\n-3\n");
    font.SetFace("odd", 0, 0);
    EXPECT_NE(font.sheet, sheet);
    for (int c = 0; c < 256; ++c) EXPECT_GE(font.GetCharWidth(static_cast<char>(c)), 0);

    // A font file naming a sheet that is not there: the program goes on, the font has no
    // sheet and draws nothing.
    testsupport::WriteText(gRootDirectory + "/data/fonts/lost.rsf", "gone.bmp\nC\n1\n12\n");
    RasterFont lost("lost", 0, 0);
    EXPECT_EQ(lost.sheet, nullptr);
    EXPECT_EQ(lost.DrawChar(gDisplay->GetDrawRaster(), 0, 0, 'C'), 0);
}

} // namespace
