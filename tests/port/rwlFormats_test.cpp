// The text model and chunk formats: writers and readers agree, and every malformed file is
// refused with an error instead of a crash.
#include "port/rwl/image.h"
#include "port/rwl/modelFormat.h"
#include "port/rwl/rwl.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace port::rwl;

namespace {

// A model with a two-polygon root and a one-polygon part, the source of the expected values in the
// tests below. Polygon corners count from 0, and a triangle's fourth index is only filler. The
// values that are compared after a round trip, such as 0.5, 0.25 and 3, are exact in binary, so
// text and chunk forms can be checked for equality without a tolerance.
ModelDesc SampleModel() {
    ModelDesc m;
    ModelMaterial plain;
    plain.colour[0] = 0.5f;
    ModelMaterial textured;
    textured.texture = "Stripes";
    textured.opacity = 0.25f;
    textured.ambient = 0.8f;
    m.materials = {plain, textured};
    m.root.tag = 1;
    m.root.vertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 2, 0}, {1, 1, 0, 2, 2}, {0, 1, 0, 0, 2}};
    m.root.polygons = {{4, {0, 1, 2, 3}, 1, 0.5f}, {3, {0, 2, 3, 0}, -1, 1.0f}};
    ModelClump part;
    part.tag = 14;
    part.flags = 4;
    // Element 12 is row 3, column 0 of the 4 x 4 matrix, the x translation: it puts the part's
    // vertices 3 further along x.
    part.transform[12] = 3.0f;
    part.vertices = {{0, 0, 1, 0, 0}, {1, 0, 1, 0, 0}, {0, 1, 1, 0, 0}};
    part.polygons = {{3, {0, 1, 2, 0}, 0, 1.0f}};
    m.root.parts = {part};
    return m;
}

Image Stripes() {
    Image image;
    image.width = 8;
    image.height = 8;
    image.palette = {{10, 20, 30}, {200, 100, 50}};
    // Two pixels of each colour in turn: 0 0 1 1 0 0 1 1. The width of 8 is a multiple of that
    // period of 4, so every row is alike and the stripes stand upright.
    for (int i = 0; i < 64; ++i) image.pixels.push_back(std::uint8_t((i / 2) % 2));
    return image;
}

// Compares chosen fields, not the whole model. It indexes fixed positions, so a has to have the
// shape of SampleModel. A failed ASSERT leaves only this function; the calling test goes on.
void ExpectSameModel(const ModelDesc& a, const ModelDesc& b) {
    ASSERT_EQ(a.materials.size(), b.materials.size());
    EXPECT_EQ(a.materials[1].texture, b.materials[1].texture);
    EXPECT_EQ(a.materials[1].opacity, b.materials[1].opacity);
    EXPECT_EQ(a.materials[0].colour[0], b.materials[0].colour[0]);
    EXPECT_EQ(a.root.tag, b.root.tag);
    ASSERT_EQ(a.root.polygons.size(), b.root.polygons.size());
    EXPECT_EQ(a.root.polygons[0].material, b.root.polygons[0].material);
    EXPECT_EQ(a.root.polygons[1].material, b.root.polygons[1].material);
    EXPECT_EQ(a.root.polygons[0].faceValue, b.root.polygons[0].faceValue);
    EXPECT_EQ(a.root.vertices[2].u, b.root.vertices[2].u);
    ASSERT_EQ(b.root.parts.size(), 1u);
    EXPECT_EQ(b.root.parts[0].tag, 14);
    EXPECT_EQ(b.root.parts[0].flags, 4);
    EXPECT_EQ(b.root.parts[0].transform[12], 3.0f);
}

class RwlFormats : public ::testing::Test {
protected:
    void SetUp() override {
        RwlOpenLibrary("MSWindows", 0);
        dir = testsupport::MakeTempDir("rwl-formats");
        // The first path replaces the list and the second is added to it, so this order matters:
        // the other way round the textures directory would be dropped again.
        RwlAddSearchPath((dir + "/models").c_str(), kRwlSearchReplace);
        RwlAddSearchPath((dir + "/textures").c_str(), kRwlSearchAppend);
        std::filesystem::create_directories(dir + "/models");
        std::filesystem::create_directories(dir + "/textures");
        // The sample's material names this texture "Stripes", without the extension and in other
        // case, so loading the clump also tests that lookup.
        ASSERT_TRUE(WriteBmp(dir + "/textures/stripes.bmp", Stripes(), nullptr));
    }
    void TearDown() override { RwlCloseLibrary(); }
    std::string dir;
};

TEST_F(RwlFormats, TextModelRoundTripsAndLoadsByBareNameWithSharedTexture) {
    ModelDesc model = SampleModel();
    std::string error;
    ASSERT_TRUE(WriteTextModel(dir + "/models/sample.rwx", model, &error)) << error;
    ModelDesc back;
    ASSERT_TRUE(ReadTextModel(dir + "/models/sample.rwx", &back, &error)) << error;
    ExpectSameModel(model, back);

    // Found below the search path without regard to case; the texture by its name.
    RwlClump* clump = RwlReadClumpFile("SAMPLE.RWX");
    ASSERT_NE(clump, nullptr) << RwlGetLastError();
    // Two polygons of the root and one of its part: the count takes in the whole tree.
    EXPECT_EQ(RwlGetClumpPolygonCount(clump), 3);
    EXPECT_EQ(RwlGetClumpPartCount(clump), 1);
    RwlClump* part = RwlFindTaggedClump(clump, 14);
    ASSERT_NE(part, nullptr);
    RwlMatrix* world = RwlCreateMatrix();
    RwlGetClumpWorldMatrix(part, world);
    EXPECT_EQ(RwlGetMatrixElement(world, 3, 0), 3.0f);
    RwlV3d lo, hi;
    ASSERT_TRUE(RwlGetClumpBoundingBox(clump, &lo, &hi));
    EXPECT_EQ(hi.x, 4.0f); // the part's vertex at x 1, moved by 3
    EXPECT_EQ(hi.z, 1.0f);
    // The part takes a pose at its joint; its own transform can then be reset (as poses do).
    int parts = 0;
    RwlForEachClumpPart(
        clump,
        [](RwlClump* p, void* data) -> RwlClump* {
            ++*static_cast<int*>(data);
            return p;
        },
        &parts);
    EXPECT_EQ(parts, 1);
    // The turn comes first and the move is concatenated after it, so the move is not turned: the
    // joint lies at (0, 2, 0). In the opposite order the 90 degrees about z would carry it to (-2,
    // 0, 0).
    RwlRotateMatrix(RwlGetScratchMatrix(), 0, 0, 1, 90, kRwlReplace);
    RwlTranslateMatrix(RwlGetScratchMatrix(), 0, 2, 0, kRwlPostConcat);
    RwlTransformClumpJoint(part, RwlGetScratchMatrix(), kRwlReplace);
    // The scratch matrix is shared, so it can be refilled once the joint has been given its pose.
    // Replacing the part's own transform by the identity takes away its 3 along x; only the pose
    // is left in the world matrix.
    RwlSetMatrixIdentity(RwlGetScratchMatrix());
    RwlTransformClump(part, RwlGetScratchMatrix(), kRwlReplace);
    RwlGetClumpWorldMatrix(part, world);
    EXPECT_EQ(RwlGetMatrixElement(world, 3, 0), 0.0f);
    EXPECT_EQ(RwlGetMatrixElement(world, 3, 1), 2.0f);
    EXPECT_NEAR(RwlGetMatrixElement(world, 0, 1), 1.0f, 1e-6f); // x turned onto y
    // This lookup takes a reference and so does the read after it, which is why two destroys
    // follow for one texture.
    RwlTexture* shared = RwlFindNamedTexture("STRIPES.bmp");
    ASSERT_NE(shared, nullptr);
    RwlTexture* again = RwlReadTexture("stripes.bmp");
    EXPECT_EQ(again, shared); // read once, then shared
    // Every holder gives its own reference back; the clump's materials keep theirs.
    RwlDestroyTexture(again);
    RwlDestroyTexture(shared);
    // The lookup inside this check takes a reference too. The next destroy returns it through
    // shared, which points at the same texture; without that the texture would outlive the clump
    // and the last check would fail.
    EXPECT_NE(RwlFindNamedTexture("stripes.bmp"), nullptr);
    RwlDestroyTexture(shared);
    RwlDestroyMatrix(world);
    RwlDestroyClump(clump);
    EXPECT_EQ(RwlFindNamedTexture("stripes.bmp"), nullptr); // the last user freed it
}

TEST_F(RwlFormats, ChunkFileHoldsClumpTextureAndRaster) {
    TextureDesc texture;
    texture.name = "flame.bmp";
    texture.frames = 2;
    texture.image = Stripes();
    texture.image.height = 4; // two frames of 8 x 2
    // The pixels must match the new height: 8 x 4 = 32, the upper half of the stripes.
    texture.image.pixels.resize(32);
    std::vector<Chunk> chunks = {{kRwlChunkClump, EncodeModel(SampleModel())},
                                 {kRwlChunkTexture, EncodeTexture(texture)},
                                 {kRwlChunkRaster, EncodeRaster(Stripes())}};
    std::string error;
    ASSERT_TRUE(WriteChunkFile(dir + "/models/sample.rwb", chunks, &error)) << error;

    RwlStream* stream = RwlOpenStream(2, 1, (dir + "/models/sample.rwb").c_str());
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(RwlFindChunk(stream, kRwlChunkClump));
    // A search that finds nothing must not spoil the stream: the clump is still read from it
    // afterwards.
    EXPECT_FALSE(RwlFindChunk(stream, FourCharTag("NONE")));
    RwlClump* clump = nullptr;
    ASSERT_TRUE(RwlReadChunkObject(stream, kRwlChunkClump, &clump, 8));
    EXPECT_EQ(RwlGetClumpPolygonCount(clump), 3);
    RwlTexture* flame = nullptr;
    ASSERT_TRUE(RwlReadChunkObject(stream, kRwlChunkTexture, &flame, 8));
    EXPECT_EQ(RwlGetTextureFrameCount(flame), 2);
    RwlTexture* found = RwlFindNamedTexture("Flame.bmp");
    EXPECT_EQ(found, flame);
    RwlDestroyTexture(found);
    RwlRaster* raster = nullptr;
    ASSERT_TRUE(RwlReadChunkObject(stream, kRwlChunkRaster, &raster, 0));
    EXPECT_EQ(RwlGetRasterWidth(raster), 8);
    // The clump, texture and raster are used up to here and destroyed only later: they belong to
    // the caller and outlive the stream.
    RwlCloseStream(stream, 0);

    std::vector<Chunk> back;
    // The same chunks once more, in memory and without the library, to compare the decoded model
    // field by field. Parsing keeps the order of the chunks, so the clump is back[0].
    std::vector<std::uint8_t> bytes = EncodeChunkFile(chunks);
    ASSERT_TRUE(ParseChunkFile(bytes.data(), bytes.size(), &back, &error));
    ModelDesc model;
    ASSERT_TRUE(DecodeModel(back[0].payload, &model, &error)) << error;
    ExpectSameModel(SampleModel(), model);

    RwlDestroyRaster(raster);
    RwlDestroyTexture(flame);
    RwlDestroyClump(clump);
    EXPECT_EQ(RwlOpenStream(2, 1, (dir + "/models/none.rwb").c_str()), nullptr);
}

struct BadText {
    const char* name;
    const char* text;
};

TEST_F(RwlFormats, MalformedTextModelsAreRefused) {
    // Vertices and materials are numbered from 1 in the text, unlike the indices in ModelDesc:
    // "triangle 1 1 1" is valid with a single vertex, "triangle 0 1 1" is not, and "material 1"
    // fails where none is declared. 1e999 is beyond the range of a double, and the large tag
    // beyond 32 bits.
    const BadText cases[] = {
        {"empty", ""},
        {"no header", "clump\nend\n"},
        {"wrong version", "vesker-model 2\nclump\nend\n"},
        {"no clump", "vesker-model 1\n"},
        {"unclosed clump", "vesker-model 1\nclump\nvertex 0 0 0\n"},
        {"two roots", "vesker-model 1\nclump\nend\nclump\nend\n"},
        {"stray end", "vesker-model 1\nend\n"},
        {"short vertex", "vesker-model 1\nclump\nvertex 1 2\nend\n"},
        {"bad number", "vesker-model 1\nclump\nvertex 1 2 x\nend\n"},
        {"infinite number", "vesker-model 1\nclump\nvertex 1 2 1e999\nend\n"},
        {"nan", "vesker-model 1\nclump\nvertex nan 0 0\nend\n"},
        {"missing vertex", "vesker-model 1\nclump\nvertex 0 0 0\ntriangle 1 2 3\nend\n"},
        {"vertex zero", "vesker-model 1\nclump\nvertex 0 0 0\ntriangle 0 1 1\nend\n"},
        {"missing material",
         "vesker-model 1\nclump\nvertex 0 0 0\ntriangle 1 1 1 material 1\nend\n"},
        {"material after clump", "vesker-model 1\nclump\nend\nmaterial colour 1 1 1\n"},
        {"bad opacity", "vesker-model 1\nmaterial opacity 2\nclump\nend\n"},
        {"unknown material field", "vesker-model 1\nmaterial shiny 1\nclump\nend\n"},
        {"incomplete colour", "vesker-model 1\nmaterial colour 1 1\nclump\nend\n"},
        {"short transform", "vesker-model 1\nclump\ntransform 1 0 0\nend\n"},
        {"tag too large", "vesker-model 1\nclump\ntag 99999999999\nend\n"},
        {"unknown statement", "vesker-model 1\nclump\nsphere 1\nend\n"},
        {"incomplete face", "vesker-model 1\nclump\nvertex 0 0 0\ntriangle 1 1 1 face\nend\n"},
    };
    for (const BadText& c : cases) {
        ModelDesc model;
        std::string error;
        EXPECT_FALSE(ParseTextModel(c.text, &model, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    std::string deep = "vesker-model 1\n";
    for (int i = 0; i < 40; ++i) deep += "clump\n";
    ModelDesc model;
    std::string error;
    EXPECT_FALSE(ParseTextModel(deep, &model, &error));
    // The 40 clumps are also never closed, so a refusal alone would prove little: the message has
    // to show that the depth was the reason.
    EXPECT_NE(error.find("nested"), std::string::npos) << error;

    // Through the library: null with the reason, never a half-built clump.
    std::ofstream(dir + "/models/broken.rwx") << cases[11].text;
    // Entry 11, counted from 0, is "missing vertex", and the error is expected to contain those
    // words: a case inserted before it would change what is tested here. The temporary stream has
    // closed the file by the end of its statement, so the text is on disk before the read.
    EXPECT_EQ(RwlReadClumpFile("broken.rwx"), nullptr);
    EXPECT_NE(std::string(RwlGetLastError()).find("missing vertex"), std::string::npos);
    EXPECT_EQ(RwlReadClumpFile("absent.rwx"), nullptr);
}

TEST_F(RwlFormats, EveryTruncationAndGarblingOfAChunkFileIsRefused) {
    std::vector<Chunk> chunks = {{kRwlChunkClump, EncodeModel(SampleModel())},
                                 {kRwlChunkRaster, EncodeRaster(Stripes())}};
    std::vector<std::uint8_t> bytes = EncodeChunkFile(chunks);
    std::string error;
    // Every proper prefix from 0 bytes up, so each field is cut at each of its bytes. The full
    // length is left out, as it is valid.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<Chunk> back;
        EXPECT_FALSE(ParseChunkFile(bytes.data(), n, &back, &error)) << "prefix " << n;
    }
    const std::vector<std::uint8_t>& payload = chunks[0].payload;
    // The payloads are cut on their own as well, since the container's checks would otherwise
    // refuse a short file before the model decoder saw it.
    for (std::size_t n = 0; n < payload.size(); ++n) {
        ModelDesc model;
        std::vector<std::uint8_t> cut(payload.begin(), payload.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(DecodeModel(cut, &model, &error)) << "payload prefix " << n;
    }
    const std::vector<std::uint8_t>& raster = chunks[1].payload;
    for (std::size_t n = 0; n < raster.size(); ++n) {
        Image image;
        std::vector<std::uint8_t> cut(raster.begin(), raster.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(DecodeRaster(cut, &image, &error)) << "raster prefix " << n;
    }
    // Every single byte set to 0xFF: refused, or decoded into a model that still validates.
    for (std::size_t i = 0; i < payload.size(); ++i) {
        std::vector<std::uint8_t> garbled = payload;
        garbled[i] = 0xFF;
        ModelDesc model;
        // Some bytes can become 0xFF and still give a legal value, so success is allowed here, but
        // only with a model that passes validation.
        if (DecodeModel(garbled, &model, &error)) {
            EXPECT_TRUE(ValidateModel(model, &error)) << i;
        }
    }
    struct Edit {
        const char* name;
        std::size_t at;
        std::uint8_t value;
    };
    const Edit edits[] = {
        {"magic", 0, 'X'}, {"version", 4, 9}, {"chunk count", 8, 0xFF}, {"chunk size", 16, 0xFF}};
    for (const Edit& e : edits) {
        std::vector<std::uint8_t> garbled = bytes;
        garbled[e.at] = e.value;
        std::vector<Chunk> back;
        EXPECT_FALSE(ParseChunkFile(garbled.data(), garbled.size(), &back, &error)) << e.name;
    }
    // A damaged file opens without chunks, so the game falls back to the text model.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 40);
    ASSERT_TRUE(WriteFileAtomically(dir + "/models/cut.rwb", cut.data(), cut.size(), &error));
    RwlStream* stream = RwlOpenStream(2, 1, (dir + "/models/cut.rwb").c_str());
    // A damaged file still gives a stream, while a missing one gives null, as the test above
    // checks.
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(RwlFindChunk(stream, kRwlChunkClump));
    RwlCloseStream(stream, 0);
}

TEST_F(RwlFormats, MalformedBitmapsAreRefused) {
    Image good = Stripes();
    ASSERT_TRUE(WriteBmp(dir + "/good.bmp", good, nullptr));
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ReadWholeFile(dir + "/good.bmp", 1 << 20, &bytes, &error));
    Image back;
    ASSERT_TRUE(ParseBmp(bytes.data(), bytes.size(), &back, &error)) << error;
    EXPECT_EQ(back.pixels, good.pixels);
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ParseBmp(bytes.data(), n, &back, &error)) << "prefix " << n;
    // Stores the value low byte first, as BMP headers do: 100000 (0x000186A0) becomes A0 86 01 00.
    auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    struct Edit {
        const char* name;
        std::size_t at;
        std::uint32_t value;
    };
    // Offsets follow the BMP layout: the info header starts at 14, with width at 18, height at 22,
    // compression at 30 and the colour count at 46. 0xFFFFFFF0 is -16 as a signed width. A
    // negative height means rows from the top down, but 0x80000000 has no positive counterpart in
    // 32 bits. 0x7FFFFFFF rows of 8 pixels overflow a 32-bit size, and 300 colours exceed the 256
    // a byte can index.
    const Edit edits[] = {{"huge width", 18, 100000},
                          {"zero width", 18, 0},
                          {"negative width", 18, 0xFFFFFFF0},
                          {"huge height", 22, 0x7FFFFFFF},
                          {"lowest height", 22, 0x80000000},
                          {"pixel offset", 10, 0xFFFFFF00},
                          {"rle", 30, 1},
                          {"colour count", 46, 300},
                          {"info size", 14, 0xFFFFFFF0}};
    for (const Edit& e : edits) {
        std::vector<std::uint8_t> garbled = bytes;
        put32(garbled, e.at, e.value);
        EXPECT_FALSE(ParseBmp(garbled.data(), garbled.size(), &back, &error)) << e.name;
    }
    std::vector<std::uint8_t> index = bytes;
    // The headers take 14 + 40 = 54 bytes and the two colours 4 each, so the pixels begin at 62.
    index[54 + 8] = 7; // first pixel refers to colour 7 of a 2-colour table
    EXPECT_FALSE(ParseBmp(index.data(), index.size(), &back, &error));
    EXPECT_EQ(RwlReadRaster("missing.bmp", 0), nullptr);
    // The file starts with the right two letters and lies on the search path, so the null comes
    // from parsing it and not from failing to find it.
    std::ofstream(dir + "/textures/junk.bmp") << "BMnot really";
    EXPECT_EQ(RwlReadTexture("junk.bmp"), nullptr);
}

} // namespace
