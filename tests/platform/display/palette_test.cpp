/*
 * Checks how palettes are generated, read from files, merged and attached to a display. The first
 * tests write small files into a temporary directory and pass them to the free functions, which
 * fill a caller's array of 256 entries. The later tests create palettes through a display made at
 * a given depth, where a palette must be set and realized before colour lookups can use it. The
 * remap table inside a created palette ties image colour numbers to palette entries.
 */
#include "platform/display/bmpHeader.h"
#include "platform/display/displayPalette.h"
#include "platform/display/rsutils.h"
#include "platform/displayFixture.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace port::ddraw;
using port::win32::PALETTEENTRY;
using testsupport::DisplayTest;

namespace {

// Returns the path so that a call can sit inside the reader's argument; the temporary string lives
// until that whole expression ends, which keeps c_str() valid.
std::string WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

// A BMP whose headers say bitCount and colorsUsed, followed by a colour table of n entries
// (entry k: red k, green 2k, blue 3k).
std::vector<uint8_t> BmpWithTable(int bitCount, uint32_t colorsUsed, int n) {
    // The 54 bytes are a 14-byte file header plus a 40-byte info header, and multi-byte fields are
    // little-endian. Entries are stored blue, green, red, zero, and large values wrap: entry 100
    // gets blue 300 - 256 = 44.
    std::vector<uint8_t> out(54, 0);
    out[0] = 'B';
    out[1] = 'M';
    out[10] = 54;
    out[14] = 40;
    out[28] = static_cast<uint8_t>(bitCount);
    for (int i = 0; i < 4; ++i) out[46 + i] = static_cast<uint8_t>(colorsUsed >> (8 * i));
    for (int k = 0; k < n; ++k) {
        out.push_back(static_cast<uint8_t>(3 * k));
        out.push_back(static_cast<uint8_t>(2 * k));
        out.push_back(static_cast<uint8_t>(k));
        out.push_back(0);
    }
    return out;
}

// A 24-byte header and 256 four-byte entries make 1048 bytes. Red holds the entry number and green
// the seed, so a test can tell which file was read.
std::vector<uint8_t> RawPalette(uint8_t seed) {
    std::vector<uint8_t> out(1048, 0);
    for (int i = 0; i < 256; ++i) {
        out[24 + i * 4] = static_cast<uint8_t>(i);
        out[24 + i * 4 + 1] = seed;
    }
    return out;
}

TEST(PaletteFiles, Ramp332) {
    PALETTEENTRY p[256];
    Make332Palette(p);
    EXPECT_EQ(p[0xFF].peRed, 255);
    EXPECT_EQ(p[0xFF].peGreen, 255);
    EXPECT_EQ(p[0xFF].peBlue, 255);
    // The index bits are rrrgggbb. 0x25 is 001 001 01, giving 1 * 255 / 7 = 36 for red and green
    // and 1 * 255 / 3 = 85 for blue.
    EXPECT_EQ(p[0x25].peRed, 36);
    EXPECT_EQ(p[0x25].peGreen, 36);
    EXPECT_EQ(p[0x25].peBlue, 85);
    EXPECT_EQ(p[0x1C].peRed, 0);
    EXPECT_EQ(p[0x1C].peGreen, 255);
    EXPECT_EQ(p[0x1C].peBlue, 0);
}

TEST(PaletteFiles, BmpColourCounts) {
    const std::string dir = testsupport::MakeTempDir("pal");
    PALETTEENTRY p[256];
    // A colour count of 0 in the header means the full table for the depth: 256 entries at 8 bits,
    // 16 at 4 bits.
    EXPECT_EQ(ReadBmpPalette(WriteBytes(dir + "/a.bmp", BmpWithTable(8, 0, 256)).c_str(), p), 256);
    EXPECT_EQ(p[7].peRed, 7);
    EXPECT_EQ(p[7].peGreen, 14);
    EXPECT_EQ(p[7].peBlue, 21);
    EXPECT_EQ(ReadBmpPalette(WriteBytes(dir + "/b.bmp", BmpWithTable(4, 0, 16)).c_str(), p), 16);
    EXPECT_EQ(ReadBmpPalette(WriteBytes(dir + "/c.bmp", BmpWithTable(8, 0, 10)).c_str(), p), 0)
        << "a short colour table";
    port::win32::ResetShownBoxes();
    // The count of 5000 is cut to 256 and reported in one message box. The 300 stored entries are
    // enough to fill the palette, so the read still succeeds.
    EXPECT_EQ(ReadBmpPalette(WriteBytes(dir + "/d.bmp", BmpWithTable(8, 5000, 300)).c_str(), p),
              256);
    ASSERT_EQ(port::win32::ShownBoxCount(), 1);
    EXPECT_NE(port::win32::GetShownBox(0).text.find("Rsutils"), std::string::npos);
    EXPECT_EQ(ReadBmpPalette((dir + "/missing.bmp").c_str(), p), 0);
}

TEST(PaletteFiles, ExtensionDecidesTheKind) {
    const std::string dir = testsupport::MakeTempDir("pal");
    PALETTEENTRY p[256] = {};
    // Capital BMP is not a bitmap: read as a raw palette.
    WriteBytes(dir + "/raw.BMP", RawPalette(77));
    // The result is 1 for a real palette and for the fallback ramp alike, so only the entries show
    // which one was delivered.
    ASSERT_EQ(ReadPaletteFile((dir + "/raw.BMP").c_str(), p), 1);
    EXPECT_EQ(p[9].peRed, 9);
    EXPECT_EQ(p[9].peGreen, 77);
    // Unreadable files give the ramp.
    ASSERT_EQ(ReadPaletteFile((dir + "/none.pal").c_str(), p), 1);
    EXPECT_EQ(p[0x1C].peGreen, 255);
    std::vector<uint8_t> shortFile = RawPalette(5);
    shortFile.resize(500);
    ASSERT_EQ(ReadPaletteFile(WriteBytes(dir + "/short.pal", shortFile).c_str(), p), 1);
    EXPECT_EQ(p[0xFF].peBlue, 255) << "a short raw palette gives the ramp";
    WriteBytes(dir + "/broken.bmp", {1, 2, 3});
    ASSERT_EQ(ReadPaletteFile((dir + "/broken.bmp").c_str(), p), 1);
    EXPECT_EQ(p[0x25].peBlue, 85);
}

TEST(PaletteFiles, RangesAndCopies) {
    PALETTEENTRY p[256] = {};
    // The result is the first index after the range, 10 + 3. Without a file name the range
    // receives generated colours.
    EXPECT_EQ(LoadPaletteRange(nullptr, p, 10, 3), 13);
    EXPECT_EQ(p[10].peRed, 255);
    EXPECT_EQ(p[10].peGreen, 0);
    EXPECT_EQ(p[10].peBlue, 0);
    EXPECT_EQ(p[11].peBlue, 255);
    EXPECT_EQ(p[12].peGreen, 2);
    EXPECT_EQ(p[12].peBlue, 254);
    const std::string dir = testsupport::MakeTempDir("pal");
    const std::string bmp = WriteBytes(dir + "/t.bmp", BmpWithTable(8, 0, 256));
    // A range near the end never writes past entry 255.
    EXPECT_EQ(LoadPaletteRange(bmp.c_str(), p, 250, 6), 256);
    // File colours are taken from the start of the file, not from the target index: colour 0 lands
    // in entry 250 and colour 5 in entry 255.
    EXPECT_EQ(p[255].peRed, 5);
    int first = 0, count = 0;
    // Ten entries stay reserved at each end of the palette, which leaves 256 - 20 = 236 free ones,
    // 10 to 245.
    EXPECT_EQ(GetFreePaletteRange(&first, &count), 0);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(count, 236);
    PALETTEENTRY src[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    uint8_t d4[8] = {9, 9, 9, 9, 9, 9, 9, 9}, d3[6] = {}, d4f[8] = {};
    // One call fills three layouts: four bytes with the last untouched, three packed bytes, and
    // four bytes including the flags. Any of these targets may be null.
    CopyPaletteEntries(2, src, d4, d3, d4f);
    EXPECT_EQ(d4[3], 9) << "the fourth byte stays";
    EXPECT_EQ(d4[4], 5);
    EXPECT_EQ(d3[5], 7);
    EXPECT_EQ(d4f[7], 8);
    CopyPaletteEntries(2, src, nullptr, nullptr, nullptr);
}

TEST_F(DisplayTest, PalettesAtEightBits) {
    PalettedDisplay* d = Make(8);
    PALETTEENTRY entries[256];
    Make332Palette(entries);
    // The image's first colours are white, black, green; the rest are the palette's own.
    uint8_t image[256 * 3];
    for (int i = 0; i < 256; ++i) {
        image[i * 3] = entries[i].peRed;
        image[i * 3 + 1] = entries[i].peGreen;
        image[i * 3 + 2] = entries[i].peBlue;
    }
    const uint8_t firstColours[9] = {255, 255, 255, 0, 0, 0, 0, 255, 0};
    std::copy(firstColours, firstColours + 9, image);
    DisplayPalette* palette = d->CreatePalette(0, 256, entries, image);
    ASSERT_NE(palette, nullptr);
    // Each image colour maps to the entry with the same colour in the 3-3-2 ramp, so white goes to
    // 0xFF, black to 0 and green to 0x1C.
    EXPECT_EQ(palette->remap[0], 0xFF);
    EXPECT_EQ(palette->remap[1], 0x00);
    EXPECT_EQ(palette->remap[2], 0x1C);
    EXPECT_EQ(palette->remap[200], 200);
    d->SetPalette(palette);
    d->RealizePalette();
    EXPECT_EQ(d->NearestPaletteIndex(0, 255, 0), 0x1C);
    EXPECT_EQ(d->MakeColor(255, 255, 255), 0xFFu);
    // The primary surface shows through the palette.
    IDirectDrawPalette* attached = nullptr;
    ASSERT_EQ(d->primarySurface->GetPalette(&attached), DD_OK);
    EXPECT_EQ(attached, palette->palette);
    // GetPalette adds a reference for the caller, which has to be given back here.
    attached->Release();

    // A pixmap with 16 image colours maps 16..255 to themselves.
    uint8_t table[1 + 16 * 3] = {15};
    for (int k = 0; k < 16; ++k) table[1 + k * 3 + 1] = 255; // all green
    auto* pixmap = new DdrawPixmap(d->directDraw, 2, 1, 0, nullptr, 0, nullptr);
    // The pixmap owns this copy of the table and frees it when deleted.
    pixmap->colorTable.reset(new uint8_t[sizeof table]);
    std::copy(table, table + sizeof table, pixmap->colorTable.get());
    pixmap->SetPixel(3, 0, 0);
    pixmap->SetPixel(40, 1, 0);
    d->RemapPixmap(nullptr, pixmap);
    EXPECT_EQ(pixmap->GetPixel(0, 0), 0x1Cu);
    EXPECT_EQ(pixmap->GetPixel(1, 0), 40u);
    delete pixmap;

    // Freeing the palette in use also clears currentPalette; with no palette left, the
    // nearest-colour lookup answers 0.
    d->FreePalette(palette);
    EXPECT_EQ(d->currentPalette, nullptr);
    EXPECT_EQ(d->NearestPaletteIndex(255, 255, 255), 0);
    d->FreePalette(nullptr);
}

TEST_F(DisplayTest, LoadedPaletteMergesWithTheSystemColours) {
    PalettedDisplay* d = Make(8);
    const std::string dir = testsupport::MakeTempDir("pal");
    std::vector<uint8_t> raw(1048, 0);
    for (int i = 0; i < 256; ++i) raw[24 + i * 4 + 2] = static_cast<uint8_t>(i); // blue ramp
    WriteBytes(dir + "/game.pal", raw);
    DisplayPalette* palette = d->LoadPalette((dir + "/game.pal").c_str());
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY merged[256];
    palette->palette->GetEntries(0, 0, 256, merged);
    EXPECT_EQ(merged[100].peBlue, 100);
    // The file's own entry 255 is pure blue with red 0, so a red of 255 proves that the system
    // colour replaced it.
    EXPECT_EQ(merged[255].peRed, 255) << "the reserved white stays at 255";
    EXPECT_EQ(palette->remap[100], 100);
    d->FreePalette(palette);
    EXPECT_EQ(d->LoadPalette(nullptr), nullptr);
}

TEST_F(DisplayTest, PalettesAtSixteenBitsRemapNothing) {
    PalettedDisplay* d = Make(16);
    PALETTEENTRY entries[256] = {};
    // An out-of-range start and count and a missing image still yield a palette object, but at
    // this depth nothing is attached to the primary surface.
    DisplayPalette* palette = d->CreatePalette(-5, 999, entries, nullptr);
    ASSERT_NE(palette, nullptr);
    d->SetPalette(palette);
    d->RealizePalette();
    IDirectDrawPalette* attached = nullptr;
    EXPECT_NE(d->primarySurface->GetPalette(&attached), DD_OK);
    d->FreePalette(palette);
}

} // namespace
