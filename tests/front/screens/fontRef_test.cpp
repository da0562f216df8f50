/*
 * Checks when two FontRef objects end up with the same Font and when each has its own. With
 * gFontCacheOn at 0 nothing is shared; at 1 raster fonts go through a cache of ten entries found
 * by exact name, while a GDI font adds no entry. The outcome is read from font, isRaster, isShared
 * and FontCacheCount(). The cache and its switch are globals, so the fixture resets both after
 * each test.
 */
#include "front/screens/fontRef.h"
#include "platform/display/font.h"
#include "platform/displayFixture.h"
#include "platform/fontFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class FontRefTest : public testsupport::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        root = testsupport::MakeFontTree();
        // Eleven further raster fonts over the same glyph sheet.
        for (int i = 0; i < 11; ++i)
            testsupport::WriteText(root + "/data/fonts/f" + std::to_string(i) + ".rsf",
                                   "blocks.bmp\nC\n3\n12\n6\n1\n");
        // Where the file system tells upper from lower case, "Blocks" needs a file of its own, or
        // the load in NamesCompareExactly would fail for lack of one.
        testsupport::WriteText(root + "/data/fonts/Blocks.rsf", "blocks.bmp\nC\n3\n12\n6\n1\n");
        Make(16);
    }
    void TearDown() override {
        // The references are locals of the test bodies and are gone by now. Entries left in the
        // cache would spoil the counts of the next test, which start from an empty one.
        FlushFontCache();
        gFontCacheOn = 0;
        DisplayTest::TearDown();
    }
    std::string root;
};

TEST_F(FontRefTest, RasterFontsShareDuringAMatchOnly) {
    FontRef a, b;
    a.Load("blocks", 0, 0);
    b.Load("blocks", 0, 0);
    EXPECT_NE(a.font, b.font) << "cache off: each reference owns a copy";
    EXPECT_EQ(a.isRaster, 1);
    EXPECT_EQ(a.isShared, 0);
    EXPECT_EQ(FontCacheCount(), 0);

    gFontCacheOn = 1;
    // The fonts of a and b were loaded with the cache off and never entered it, so the load into c
    // makes the first entry and the one into d finds it.
    FontRef c, d;
    c.Load("blocks", 0, 0);
    d.Load("blocks", 0, 0);
    EXPECT_EQ(c.font, d.font);
    EXPECT_EQ(c.isShared, 1);
    EXPECT_EQ(d.isShared, 1);
    EXPECT_EQ(FontCacheCount(), 1);
    c.Release();
    EXPECT_EQ(c.font, nullptr);
    EXPECT_GT(d.font->GetCharWidth('A'), 0) << "releasing one sharer keeps the font";
}

TEST_F(FontRefTest, NamesCompareExactly) {
    gFontCacheOn = 1;
    FontRef a, b;
    a.Load("blocks", 0, 0);
    b.Load("Blocks", 0, 0);
    EXPECT_NE(a.font, b.font);
    EXPECT_EQ(FontCacheCount(), 2);
}

TEST_F(FontRefTest, EleventhFontIsOwnedByItsReference) {
    gFontCacheOn = 1;
    FontRef refs[11];
    // f0 to f9 take all ten entries. The load of f10 below must still succeed, but the count stays
    // at 10 and nothing is dropped to make room.
    for (int i = 0; i < 10; ++i) refs[i].Load(("f" + std::to_string(i)).c_str(), 0, 0);
    EXPECT_EQ(FontCacheCount(), 10);
    refs[10].Load("f10", 0, 0);
    EXPECT_EQ(FontCacheCount(), 10);
    EXPECT_EQ(refs[10].isRaster, 1);
    EXPECT_EQ(refs[10].isShared, 0);
    FontRef again;
    again.Load("f10", 0, 0);
    EXPECT_NE(again.font, refs[10].font) << "not cached: loaded once per reference";
}

TEST_F(FontRefTest, GdiFaceChangesInPlace) {
    FontRef ref;
    ref.Load("default", 0, 0);
    ASSERT_NE(ref.font, nullptr);
    EXPECT_EQ(ref.isRaster, 0);
    // Kept to show that the second Load changes this same object instead of putting a new one in
    // its place.
    Font* before = ref.font;
    // Height first, width second: the GDI font takes width before height.
    ref.Load("numeral", 30, 0);
    EXPECT_EQ(ref.font, before);
    EXPECT_EQ(ref.font->GetHeight(), 30);
    // The cast holds only because the reference still has its GDI font, as the unchanged pointer
    // shows. With the two sizes swapped, lfHeight would get the 0.
    EXPECT_EQ(static_cast<GdiFont*>(ref.font)->logFont.lfHeight, 30);

    // A raster font gives way to a GDI font; a shared one stays in the cache.
    gFontCacheOn = 1;
    FontRef shared, other;
    shared.Load("blocks", 0, 0);
    other.Load("blocks", 0, 0);
    shared.Load("default", 0, 0);
    EXPECT_EQ(shared.isRaster, 0);
    EXPECT_EQ(shared.isShared, 0);
    EXPECT_EQ(FontCacheCount(), 1);
    EXPECT_GT(other.font->GetCharWidth('A'), 0);
}

TEST_F(FontRefTest, FlushKeepsFontsThatReferencesStillHold) {
    FlushFontCache(); // empty: nothing happens
    EXPECT_EQ(FontCacheCount(), 0);
    gFontCacheOn = 1;
    FontRef held;
    held.Load("blocks", 0, 0);
    FlushFontCache();
    EXPECT_EQ(FontCacheCount(), 0);
    // The font stays usable by its holder until released (no dangling pointer).
    EXPECT_GT(held.font->GetCharWidth('A'), 0);
    // The flushed font is still alive in held while this one is loaded, so the two cannot have the
    // same address and comparing the pointers is meaningful.
    FontRef fresh;
    fresh.Load("blocks", 0, 0);
    EXPECT_NE(fresh.font, held.font) << "a flushed font is not found again";
    held.Release();
    EXPECT_EQ(held.isShared, 0);
}

} // namespace
