// The two loaders: binary chunk files by display depth before text models and bitmaps, the
// bare ".rwx", typed results, shared textures and the masks of "mask.dat".
#include "front/models/modelFixture.h"

#include "port/rwl/rwl.h"

#include <cstring>
#include <fstream>

using namespace port::rwl;

namespace {

int Polygons(RwlClump* clump) {
    int n = RwlGetClumpPolygonCount(clump);
    RwlDestroyClump(clump);
    return n;
}

} // namespace

TEST_F(ModelTest, ModelsComeFromTheBinaryDirectoryOfTheDepthBeforeTheText) {
    WriteText("rkt3cuM.rwx", 1);
    WriteBinary("binary8", "rkt3cuM.rwx", 2);
    WriteBinary("binary16", "rkt3cuM.rwx", 3);
    gUseBinaryModels = 0;
    EXPECT_EQ(Polygons(LoadModelClump("rkt3cuM.rwx")), 1); // only the text while off
    gUseBinaryModels = 1;
    SetDeviceFormat(8, 6);
    EXPECT_EQ(Polygons(LoadModelClump("rkt3cuM.rwx")), 2);
    SetDeviceFormat(16, 5);
    EXPECT_EQ(Polygons(LoadModelClump("rkt3cuM.rwx")), 3);
    // A binary file without the model chunk falls through to the text.
    WriteBinary("binary16", "rkt3cuM.rwx", 3, false);
    EXPECT_EQ(Polygons(LoadModelClump("rkt3cuM.rwx")), 1);
}

TEST_F(ModelTest, TheBareNameLoadsNothingAndMissingFilesAreNull) {
    gUseBinaryModels = 1;
    WriteText(".rwx", 1); // even a file of that name is not read
    EXPECT_EQ(LoadModelClump(".rwx"), nullptr);
    EXPECT_EQ(LoadModelClump("nothere.rwx"), nullptr);
    EXPECT_EQ(LoadModelClump(""), nullptr);
    EXPECT_EQ(LoadModelClump(nullptr), nullptr);
    // A four-character scenery name is found in its binary file.
    WriteBinary("binary16", "shed", 2);
    EXPECT_EQ(Polygons(LoadModelClump("shed")), 2);
}

TEST_F(ModelTest, ImagesAreTypedSharedAndBounded) {
    WriteTexture("flame");
    LoadedImage texture = LoadRasterOrTexture("flame", 0, kImageTexture);
    ASSERT_NE(texture.texture, nullptr);
    EXPECT_EQ(texture.raster, nullptr);
    // The same name again is the library's copy, also when it came from a model's material.
    LoadedImage again = LoadRasterOrTexture("FLAME", 0, kImageTexture);
    EXPECT_EQ(again.texture, texture.texture);
    RwlTexture* fromModel = RwlReadTexture("flame.bmp");
    EXPECT_EQ(fromModel, texture.texture);
    // A raster request never hands out the held texture of that name.
    LoadedImage raster = LoadRasterOrTexture("flame", 16, kImageRaster);
    EXPECT_EQ(raster.texture, nullptr);
    ASSERT_NE(raster.raster, nullptr);
    EXPECT_EQ(RwlGetRasterWidth(raster.raster), 8);
    RwlDestroyRaster(raster.raster);
    // Any other kind takes the held texture, and finds nothing that is not held.
    LoadedImage otherKind = LoadRasterOrTexture("flame", 0, 2);
    EXPECT_EQ(otherKind.texture, texture.texture);
    EXPECT_EQ(otherKind.raster, nullptr);
    RwlDestroyTexture(otherKind.texture);
    WriteTexture("other");
    EXPECT_FALSE(LoadRasterOrTexture("other", 0, 2).Found()) << "its file is not read";
    EXPECT_FALSE(LoadRasterOrTexture("", 0, kImageTexture).Found());
    EXPECT_FALSE(LoadRasterOrTexture(std::string(96, 'a').c_str(), 0, kImageTexture).Found());
    RwlDestroyTexture(fromModel);
    RwlDestroyTexture(again.texture);
    RwlDestroyTexture(texture.texture);
}

TEST(MaskList, PairsMatchWithoutCaseAndTheFirstPairDecides) {
    const struct {
        const char* text;
        const char* texture;
        const char* mask; // null: none found
    } cases[] = {
        {"FenceH fencemsk\nfenceh other\n", "fenceh", "fencemsk"},
        {"a b\tc d\r\n", "C", "d"},
        {"a b c", "c", nullptr}, // an unpaired last token
        {"a b", "b", nullptr},   // mask names are not texture names
        {"", "a", nullptr},
    };
    for (const auto& c : cases) {
        char mask[48] = "untouched";
        bool found = FindMaskName(c.text, std::strlen(c.text), c.texture, mask, sizeof mask);
        EXPECT_EQ(found, c.mask != nullptr) << c.text;
        if (c.mask) {
            EXPECT_STREQ(mask, c.mask);
        }
    }
    // Overlong tokens never match and never overrun the buffer.
    std::string longTexture(256, 't'), longMask(48, 'm');
    std::string text = longTexture + " m1 t " + longMask + " t2 ok";
    char mask[48];
    EXPECT_FALSE(FindMaskName(text.data(), text.size(), longTexture.c_str(), mask, sizeof mask));
    EXPECT_FALSE(FindMaskName(text.data(), text.size(), "t", mask, sizeof mask));
    EXPECT_TRUE(FindMaskName(text.data(), text.size(), "t2", mask, sizeof mask));
    EXPECT_STREQ(mask, "ok");
}
