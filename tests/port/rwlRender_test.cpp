// Rendered pictures of small scenes at 160x120, in 8 and 16 bits, against golden PNGs.
#include "port/rwl/image.h"
#include "port/rwl/rwl.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace port::rwl;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// A 16x16 picture of four coloured squares with a white cross, so orientation shows.
Image Checker(int frames = 1) {
    Image image;
    image.width = 16;
    image.height = 16 * frames;
    image.palette = {{255, 0, 0},   {0, 200, 0},     {0, 0, 255},
                     {255, 255, 0}, {255, 255, 255}, {0, 0, 0}};
    image.pixels.resize(std::size_t(image.width * image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < 16; ++x) {
            int f = y / 16, fy = y % 16;
            std::uint8_t c = std::uint8_t(((x >= 8) + 2 * (fy >= 8) + f) % 4);
            if (x == 2 || fy == 2) c = 4;
            if (f == 1 && x == fy) c = 5;
            image.pixels[std::size_t(y * 16 + x)] = c;
        }
    return image;
}

class RwlRender : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        SetDeviceFormat(GetParam(), 6);
        RwlOpenLibrary("MSWindows", 0);
        dir = testsupport::MakeTempDir("rwl-render");
        RwlAddSearchPath(dir.c_str(), kRwlSearchReplace);
        ASSERT_TRUE(WriteBmp(dir + "/checker.bmp", Checker(), nullptr));
        ASSERT_TRUE(WriteBmp(dir + "/anim.bmp", Checker(2), nullptr));
        camera = RwlCreateCamera(kWidth, kHeight, nullptr);
        RwlSetCameraPosition(camera, 0, -2.6f, 1.8f);
        RwlSetCameraLookUp(camera, 0, 0, 1);
        RwlPointCameraAt(camera, 0, 0, 0);
        RwlSetCameraBackgroundColour(camera, 0.1f, 0.1f, 0.3f);
    }
    void TearDown() override {
        RwlDestroyCamera(camera);
        RwlCloseLibrary();
        SetDeviceFormat(16, 6);
    }

    // A quad of side 2 in the ground plane centred on (cx, cy), optionally textured.
    RwlClump* Quad(float cx, float cy, RwlTexture* texture, float repeat = 1.0f,
                   float opacity = 1.0f) {
        RwlBeginModelling();
        RwlBeginClump();
        RwlSetBuildColour(0.9f, 0.5f, 0.2f);
        RwlSetBuildOpacity(opacity);
        if (texture) RwlSetMaterialTexture(RwlGetBuildMaterial(), texture);
        int a = RwlAddBuildVertexUv(cx - 1, cy - 1, 0, 0, repeat, 0);
        int b = RwlAddBuildVertexUv(cx + 1, cy - 1, 0, repeat, repeat, 0);
        int c = RwlAddBuildVertexUv(cx + 1, cy + 1, 0, repeat, 0, 0);
        int d = RwlAddBuildVertexUv(cx - 1, cy + 1, 0, 0, 0, 0);
        RwlAddBuildQuad(a, b, c, d);
        RwlClump* clump = RwlEndClump();
        RwlEndModelling();
        return clump;
    }

    RwlTexture* Texture(const char* name) {
        return RwlReadTexture((std::string(name) + ".bmp").c_str());
    }

    void Begin() {
        RwlBeginCameraUpdate(camera, nullptr);
        RwlInvalidateCameraRect(camera, 0, 0, kWidth, kHeight);
        RwlClearCamera(camera);
    }

    port::image::RgbImage Picture() {
        RwlEndCameraUpdate(camera);
        RwlRaster* raster = RwlGetCameraRaster(camera);
        port::image::RgbImage out;
        out.width = RwlGetRasterWidth(raster);
        out.height = RwlGetRasterHeight(raster);
        auto* pixels = static_cast<const std::uint8_t*>(RwlGetRasterPixels(raster));
        RwlPaletteEntry palette[256];
        RwlGetPaletteEntries(0, 256, palette);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const std::uint8_t* at = pixels + y * RwlGetRasterStride(raster);
                if (RwlGetRasterDepth(raster) == 8) {
                    const RwlPaletteEntry& e = palette[at[x]];
                    out.rgb.insert(out.rgb.end(), {e.red, e.green, e.blue});
                } else {
                    std::uint16_t p;
                    std::memcpy(&p, at + 2 * x, 2);
                    out.rgb.insert(out.rgb.end(), {std::uint8_t((p >> 11) << 3),
                                                   std::uint8_t(((p >> 5) & 63) << 2),
                                                   std::uint8_t((p & 31) << 3)});
                }
            }
        RwlReleaseRasterPixels(raster);
        return out;
    }

    std::string Golden(const char* name) {
        return std::string("rwl/") + name + (GetParam() == 8 ? "_8.png" : "_16.png");
    }

    std::string dir;
    RwlCamera* camera = nullptr;
};

TEST_P(RwlRender, TexturedQuadAtAnAngle) {
    RwlTexture* texture = Texture("checker");
    ASSERT_NE(texture, nullptr);
    RwlClump* quad = Quad(0, 0, texture, 3.0f);
    Begin();
    RwlRenderClump(quad);
    EXPECT_TRUE(testsupport::MatchesGolden(Picture(), Golden("textured_quad")));
    RwlDestroyClump(quad);
    RwlDestroyTexture(texture);
}

TEST_P(RwlRender, AnimatedTextureShowsItsNextFrame) {
    RwlTexture* texture = Texture("anim");
    ASSERT_EQ(RwlGetTextureFrameCount(texture), 2);
    RwlClump* quad = Quad(0, 0, texture);
    RwlAdvanceTextureFrame(texture);
    Begin();
    RwlRenderClump(quad);
    EXPECT_TRUE(testsupport::MatchesGolden(Picture(), Golden("animated_frame1")));
    RwlAdvanceTextureFrame(texture); // wraps back to the first frame
    EXPECT_EQ(RwlGetTextureFrame(texture), 0);
    RwlDestroyClump(quad);
    RwlDestroyTexture(texture);
}

TEST_P(RwlRender, ParallelCameraKeepsSizesWithDistance) {
    RwlTexture* texture = Texture("checker");
    RwlClump* near = Quad(-1.2f, -1.5f, texture);
    RwlClump* far = Quad(1.2f, 3.0f, texture);
    RwlSetCameraProjection(camera, kRwlParallel);
    RwlSetCameraViewWindow(camera, kWidth / 45.0f, kHeight / 45.0f);
    Begin();
    RwlRenderClump(far);
    RwlRenderClump(near);
    EXPECT_TRUE(testsupport::MatchesGolden(Picture(), Golden("parallel")));
    RwlDestroyClump(near);
    RwlDestroyClump(far);
    RwlDestroyTexture(texture);
}

TEST_P(RwlRender, MaskedTextureHidesBlackMaskTexels) {
    Image mask;
    mask.width = mask.height = 4;
    mask.palette = {{0, 0, 0}, {255, 255, 255}};
    mask.pixels = {1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1};
    ASSERT_TRUE(WriteBmp(dir + "/hole.bmp", mask, nullptr));
    RwlTexture* texture = Texture("checker");
    RwlRaster* maskRaster = RwlReadMaskRaster("hole.bmp");
    ASSERT_NE(maskRaster, nullptr);
    RwlSetTextureMask(texture, maskRaster);
    RwlClump* quad = Quad(0, 0, texture);
    Begin();
    RwlRenderClump(quad);
    EXPECT_TRUE(testsupport::MatchesGolden(Picture(), Golden("masked")));
    RwlDestroyClump(quad);
    RwlDestroyRaster(maskRaster);
    RwlDestroyTexture(texture);
}

TEST_P(RwlRender, OpacityBlendsOverWhatWasDrawnBefore) {
    RwlTexture* texture = Texture("checker");
    RwlClump* under = Quad(-0.6f, 0, nullptr);
    RwlClump* over = Quad(0.6f, 0, texture, 1.0f, 0.5f);
    Begin();
    RwlRenderClump(under);
    RwlRenderClump(over);
    EXPECT_TRUE(testsupport::MatchesGolden(Picture(), Golden("opacity")));
    RwlDestroyClump(under);
    RwlDestroyClump(over);
    RwlDestroyTexture(texture);
}

TEST_P(RwlRender, HierarchyFollowsAMovedJoint) {
    RwlTexture* texture = Texture("checker");
    RwlClump* body = Quad(0, 0, nullptr);
    RwlClump* arm = Quad(0, 0, texture);
    RwlSetClumpTag(arm, 3);
    // Hang the arm under the body as an attached child: it moves with the body's joint.
    RwlAddChildClump(body, arm);
    RwlMatrix* m = RwlCreateMatrix();
    RwlScaleMatrix(m, 0.5f, 0.5f, 0.5f, kRwlReplace);
    RwlRotateMatrix(m, 1, 0, 0, 70, kRwlPostConcat);
    RwlTranslateMatrix(m, 1.0f, 0.5f, 0.2f, kRwlPostConcat);
    RwlTransformClumpJoint(arm, m, kRwlReplace);
    RwlRotateMatrix(m, 0, 0, 1, 30, kRwlReplace);
    RwlTransformClump(body, m, kRwlReplace);
    RwlMatrix* world = RwlCreateMatrix();
    RwlGetClumpWorldMatrix(arm, world);
    // The arm's origin: (1, 0.5, 0.2) turned 30 degrees counter-clockwise about z.
    EXPECT_NEAR(RwlGetMatrixElement(world, 3, 0), 0.616f, 1e-3f);
    EXPECT_NEAR(RwlGetMatrixElement(world, 3, 1), 0.933f, 1e-3f);
    Begin();
    RwlRenderClump(body);
    EXPECT_TRUE(testsupport::MatchesGolden(Picture(), Golden("hierarchy")));
    RwlDestroyMatrix(world);
    RwlDestroyMatrix(m);
    RwlDestroyClump(arm);
    RwlDestroyClump(body);
    RwlDestroyTexture(texture);
}

TEST_P(RwlRender, DuplicateWithOneMovedVertexLeavesTheOriginal) {
    RwlTexture* texture = Texture("checker");
    RwlClump* original = Quad(-1.1f, 0, texture);
    RwlClump* copy = RwlDuplicateClump(original);
    RwlMatrix* m = RwlCreateMatrix();
    RwlTranslateMatrix(m, 2.2f, 0, 0, kRwlReplace);
    RwlTransformClump(copy, m, kRwlReplace);
    RwlV3d p;
    RwlGetClumpVertex(copy, 3, &p);
    p.z = 1.0f;
    RwlSetClumpVertex(copy, 3, &p);
    RwlSetClumpVertexUv(copy, 1, 0.5f, 0.5f);
    RwlV3d q;
    RwlGetClumpVertex(original, 3, &q);
    EXPECT_EQ(q.z, 0.0f);
    Begin();
    RwlRenderClump(original);
    RwlRenderClump(copy);
    EXPECT_TRUE(testsupport::MatchesGolden(Picture(), Golden("duplicate")));
    RwlDestroyMatrix(m);
    RwlDestroyClump(copy);
    RwlDestroyClump(original);
    RwlDestroyTexture(texture);
}

// Adds to the clump being built a sphere of 9 rings and 14 segments standing on the ground at
// (cx, cy), its faces shaded in a pattern moved on by shadeShift.
void BuildSphere(float cx, float cy, float r, int shadeShift) {
    const int rings = 9, segments = 14;
    auto at = [&](int i, int j) {
        const float th = float(i) / float(rings) * 3.14159265f;
        const float ph = float(j) / float(segments) * 6.2831853f;
        return RwlAddBuildVertexUv(cx + r * std::sin(th) * std::cos(ph),
                                   cy + r * std::sin(th) * std::sin(ph), r + r * std::cos(th),
                                   float(j) / float(segments) * 2, float(i) / float(rings), 0);
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            RwlSetBuildFaceValue(0.4f + 0.6f * float((i * 3 + j + shadeShift) % 7) / 6.0f);
            RwlAddBuildTriangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            RwlAddBuildTriangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
}

// A 64x32 sky of four colours in square tiles of the given side, on the checker's palette.
Image Sky(int tile) {
    Image sky = Checker();
    sky.width = 64;
    sky.height = 32;
    sky.pixels.resize(64 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            sky.pixels[std::size_t(y * 64 + x)] = std::uint8_t((x / tile + y / tile) % 4);
    return sky;
}

TEST_P(RwlRender, BackdropWithOffsetAboveAClearedBand) {
    ASSERT_TRUE(WriteBmp(dir + "/sky.bmp", Sky(8), nullptr));
    RwlRaster* raster = RwlReadRaster("sky.bmp", 16);
    ASSERT_NE(raster, nullptr);
    RwlSetCameraBackdrop(camera, raster);
    RwlSetCameraBackdropOffset(camera, 20, 0);
    RwlSetCameraBackdropViewport(camera, 0, 30, kWidth, 32);
    RwlBeginCameraUpdate(camera, nullptr);
    RwlMarkCameraRect(camera, 0, 50, kWidth, kHeight - 50);
    RwlClearCamera(camera);
    EXPECT_TRUE(testsupport::MatchesGolden(Picture(), Golden("backdrop")));
    RwlSetCameraBackdrop(camera, nullptr);
    RwlDestroyRaster(raster);
}

// Clearing writes the background, the backdrop over the rows it has, and the marked
// rectangles over that, for backdrops narrower than the picture and offsets that leave some
// of its rows without a backdrop row.
TEST_P(RwlRender, ClearLeavesBackdropWhereItHasRowsAndBackgroundElsewhere) {
    ASSERT_TRUE(WriteBmp(dir + "/sky.bmp", Sky(4), nullptr));
    RwlRaster* raster = RwlReadRaster("sky.bmp", 16);
    ASSERT_NE(raster, nullptr);
    const int bytes = GetParam() / 8;
    auto at = [&](RwlRaster* r, int x, int y) {
        auto* p = static_cast<const std::uint8_t*>(RwlGetRasterPixels(r)) +
                  y * RwlGetRasterStride(r) + x * bytes;
        unsigned value = bytes == 1 ? p[0] : unsigned(p[0] | p[1] << 8);
        RwlReleaseRasterPixels(r);
        return value;
    };
    struct Case {
        int bx, by, bw, bh, ox, oy, mx, my, mw, mh;
    } cases[] = {
        {20, 10, 90, 50, 5, 0, 0, 30, kWidth, 20}, // narrower; rows past its 32 are background
        {0, 40, kWidth, 40, 0, -12, 30, 0, 40, kHeight}, // 12 rows before its first row
        {-30, -10, 300, 300, 70, 20, 150, 110, 40, 40},  // larger than the picture, a corner mark
        {10, 10, 50, 50, 0, 40, 0, 0, 0, 0},             // offset past its rows: background only
    };
    const unsigned background = [&] {
        RwlSetCameraBackdrop(camera, nullptr);
        Begin();
        RwlEndCameraUpdate(camera);
        return at(RwlGetCameraRaster(camera), 0, 0);
    }();
    RwlSetCameraBackdrop(camera, raster);
    for (const Case& c : cases) {
        RwlRaster* picture = RwlGetCameraRaster(camera);
        std::memset(RwlGetRasterPixels(picture), 0x5A,
                    std::size_t(RwlGetRasterStride(picture) * kHeight)); // what was there before
        RwlReleaseRasterPixels(picture);
        RwlSetCameraBackdropViewport(camera, c.bx, c.by, c.bw, c.bh);
        RwlSetCameraBackdropOffset(camera, c.ox, c.oy);
        RwlBeginCameraUpdate(camera, nullptr);
        RwlMarkCameraRect(camera, c.mx, c.my, c.mw, c.mh);
        RwlClearCamera(camera);
        RwlEndCameraUpdate(camera);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                unsigned want = background;
                const bool marked = x >= c.mx && x < c.mx + c.mw && y >= c.my && y < c.my + c.mh;
                const int sy = y - c.by + c.oy;
                if (!marked && x >= c.bx && x < c.bx + c.bw && y >= c.by && y < c.by + c.bh &&
                    sy >= 0 && sy < 32)
                    want = at(raster, ((x - c.bx + c.ox) % 64 + 64) % 64, sy);
                wrong += at(RwlGetCameraRaster(camera), x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << "backdrop at " << c.bx << "," << c.by << " offset " << c.oy;
    }
    RwlSetCameraBackdrop(camera, nullptr);
    RwlDestroyRaster(raster);
}

// A ground of many quads that shrink to a few pixels towards the horizon, two spheres of
// small triangles (one translucent, one untextured) and slivers at their rims: the spans of
// every length, the single-pixel ones and the partial segments all keep their pixels.
TEST_P(RwlRender, ManySmallAndLargeTrianglesKeepTheirPicture) {
    RwlTexture* texture = Texture("checker");
    ASSERT_NE(texture, nullptr);
    RwlScene* scene = RwlCreateScene();
    std::vector<RwlClump*> clumps;
    RwlBeginModelling();
    RwlBeginClump();
    RwlSetMaterialTexture(RwlGetBuildMaterial(), texture);
    for (int j = 0; j < 24; ++j)
        for (int i = 0; i < 10; ++i) {
            const float x0 = float(i) * 1.2f - 6.0f, y0 = float(j) * 1.5f - 1.5f;
            int a = RwlAddBuildVertexUv(x0, y0, 0, 0, 1, 0);
            int b = RwlAddBuildVertexUv(x0 + 1.2f, y0, 0, 1.5f, 1, 0);
            int c = RwlAddBuildVertexUv(x0 + 1.2f, y0 + 1.5f, 0, 1.5f, 0, 0);
            int d = RwlAddBuildVertexUv(x0, y0 + 1.5f, 0, 0, 0, 0);
            RwlSetBuildFaceValue(0.6f + 0.04f * float((i + j) % 10));
            RwlAddBuildQuad(a, b, c, d);
        }
    clumps.push_back(RwlEndClump());
    for (int k = 0; k < 2; ++k) {
        RwlBeginClump();
        if (k == 0) {
            RwlSetMaterialTexture(RwlGetBuildMaterial(), texture);
            RwlSetBuildOpacity(0.5f);
        } else {
            RwlSetBuildColour(0.3f, 0.8f, 0.4f);
        }
        const float cx = k == 0 ? -0.7f : 0.9f, cy = k == 0 ? -1.3f : 0.3f, r = 0.6f;
        BuildSphere(cx, cy, r, 0);
        clumps.push_back(RwlEndClump());
    }
    RwlEndModelling();
    for (RwlClump* c : clumps) ASSERT_NE(c, nullptr);
    for (RwlClump* c : clumps) RwlAddClumpToScene(scene, c);
    RwlSetCameraPosition(camera, 0.3f, -3.0f, 1.2f);
    RwlPointCameraAt(camera, 0, 4, 0);
    Begin();
    RwlRenderScene(scene);
    EXPECT_TRUE(testsupport::MatchesGolden(Picture(), Golden("many_triangles")));
    RwlDestroyScene(scene);
    for (RwlClump* c : clumps) RwlDestroyClump(c);
    RwlDestroyTexture(texture);
}

// A scene large enough for its gathering, clipping and projecting to be shared out in
// tasks: a ground of many clumps of quads running behind the camera and off the sides,
// spheres (some translucent, untextured, or attached to another as a child) in front, and a
// two-sided wall of one clump large enough to be gathered in several pieces (its quads' corners
// shared across the pieces, a translucent sphere attached to it). Every thread count gives the
// very picture of one thread, frame after frame.
TEST_P(RwlRender, AnyNumberOfThreadsGathersAndPreparesTheSamePicture) {
    RwlTexture* texture = Texture("checker");
    ASSERT_NE(texture, nullptr);
    RwlScene* scene = RwlCreateScene();
    std::vector<RwlClump*> clumps;
    RwlBeginModelling();
    for (int strip = 0; strip < 8; ++strip) {
        RwlBeginClump();
        RwlSetMaterialTexture(RwlGetBuildMaterial(), texture);
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 16; ++i) {
                const float x0 = float(i) * 1.0f - 8.0f, y0 = float(strip * 6 + j) * 0.8f - 6.0f;
                int a = RwlAddBuildVertexUv(x0, y0, 0, 0, 1, 0);
                int b = RwlAddBuildVertexUv(x0 + 1.0f, y0, 0, 1, 1, 0);
                int c = RwlAddBuildVertexUv(x0 + 1.0f, y0 + 0.8f, 0, 1, 0, 0);
                int d = RwlAddBuildVertexUv(x0, y0 + 0.8f, 0, 0, 0, 0);
                RwlSetBuildFaceValue(0.5f + 0.05f * float((i + j + strip) % 10));
                RwlAddBuildQuad(a, b, c, d);
            }
        clumps.push_back(RwlEndClump());
    }
    for (int k = 0; k < 8; ++k) {
        RwlBeginClump();
        if (k % 3 != 2) RwlSetMaterialTexture(RwlGetBuildMaterial(), texture);
        if (k % 3 == 2) RwlSetBuildColour(0.3f, 0.8f, 0.4f);
        if (k % 4 == 1) RwlSetBuildOpacity(0.5f);
        const float cx = float(k % 4) * 1.3f - 2.0f, cy = float(k / 4) * 1.6f, r = 0.6f;
        BuildSphere(cx, cy, r, k);
        clumps.push_back(RwlEndClump());
    }
    constexpr int kWallColumns = 32, kWallRows = 24;
    RwlBeginClump();
    RwlSetMaterialTexture(RwlGetBuildMaterial(), texture);
    int corner[kWallRows + 1][kWallColumns + 1];
    for (int j = 0; j <= kWallRows; ++j)
        for (int i = 0; i <= kWallColumns; ++i)
            corner[j][i] =
                RwlAddBuildVertexUv(float(i) * 0.2f - 3.2f, 3.0f + float(j) * 0.02f,
                                    float(j) * 0.1f, float(i) * 0.25f, float(j) * 0.25f, 0);
    for (int i = 0; i < kWallColumns; ++i) // column by column: each piece uses corners of every row
        for (int j = 0; j < kWallRows; ++j) {
            RwlSetBuildFaceValue(0.45f + 0.05f * float((i * 3 + j) % 11));
            RwlAddBuildQuad(corner[j][i], corner[j][i + 1], corner[j + 1][i + 1], corner[j + 1][i]);
        }
    RwlClump* wall = RwlEndClump();
    RwlBeginClump();
    RwlSetBuildColour(0.9f, 0.2f, 0.2f);
    RwlSetBuildOpacity(0.5f);
    BuildSphere(-1.5f, 2.5f, 0.4f, 3);
    RwlClump* wallChild = RwlEndClump();
    // Two clumps with the very same quad, at the very same depth: the one later in the scene
    // is drawn over the other whichever order the clumps are gathered in. The later has far
    // more polygons besides (a grid behind the strips).
    auto sameQuad = [] {
        const int a = RwlAddBuildVertex(-0.6f, 1.0f, 0.4f), b = RwlAddBuildVertex(0.6f, 1.0f, 0.4f);
        const int c = RwlAddBuildVertex(0.6f, 1.0f, 1.4f), d = RwlAddBuildVertex(-0.6f, 1.0f, 1.4f);
        RwlAddBuildQuad(a, b, c, d);
    };
    RwlBeginClump();
    RwlSetBuildColour(0.9f, 0.1f, 0.1f);
    sameQuad();
    RwlClump* under = RwlEndClump();
    RwlBeginClump();
    RwlSetBuildColour(0.1f, 0.9f, 0.9f);
    sameQuad();
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 12; ++i) {
            const float x0 = float(i) * 0.3f - 1.8f, z0 = float(j) * 0.2f - 0.5f;
            const int a = RwlAddBuildVertex(x0, 6.0f, z0),
                      b = RwlAddBuildVertex(x0 + 0.2f, 6.0f, z0);
            const int c = RwlAddBuildVertex(x0 + 0.2f, 6.0f, z0 + 0.15f);
            const int d = RwlAddBuildVertex(x0, 6.0f, z0 + 0.15f);
            RwlAddBuildQuad(a, b, c, d);
        }
    RwlClump* over = RwlEndClump();
    RwlEndModelling();
    ASSERT_NE(under, nullptr);
    ASSERT_NE(over, nullptr);
    RwlSetClumpFlags(under, kRwlClumpTwoSided);
    RwlSetClumpFlags(over, kRwlClumpTwoSided);
    for (RwlClump* c : clumps) ASSERT_NE(c, nullptr);
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(wallChild, nullptr);
    RwlSetClumpFlags(wall, kRwlClumpTwoSided);
    RwlAddChildClump(wall, wallChild);
    clumps.push_back(wall);
    // The last sphere rides on the one before it, raised above it.
    RwlClump* child = clumps[clumps.size() - 2];
    clumps.erase(clumps.end() - 2);
    RwlAddChildClump(clumps[clumps.size() - 2], child);
    RwlMatrix* raise = RwlCreateMatrix();
    RwlTranslateMatrix(raise, 0.0f, 0.0f, 1.3f, kRwlReplace);
    RwlTransformClump(child, raise, kRwlReplace);
    RwlDestroyMatrix(raise);
    clumps.push_back(under);
    clumps.push_back(over);
    for (RwlClump* c : clumps) RwlAddClumpToScene(scene, c);
    RwlSetCameraPosition(camera, 0.3f, -2.0f, 1.0f);
    RwlPointCameraAt(camera, 0, 4, 0);
    const int saved = RwlGetRenderThreads();
    std::vector<port::image::RgbImage> pictures;
    for (int threads : {1, 2, 3, 8, 1}) {
        RwlSetRenderThreads(threads);
        for (int frame = 0; frame < 2; ++frame) {
            Begin();
            RwlRenderScene(scene);
            pictures.push_back(Picture());
        }
    }
    RwlSetRenderThreads(0);
    for (int frame = 0; frame < 12; ++frame) {
        Begin();
        RwlRenderScene(scene);
        pictures.push_back(Picture());
    }
    RwlSetRenderThreads(saved);
    for (std::size_t i = 1; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i].rgb, pictures[0].rgb) << "picture " << i;
    // The picture has the ground, the spheres and the child sphere in it, not the background
    // alone.
    std::set<std::vector<std::uint8_t>> colours;
    for (std::size_t p = 0; p + 2 < pictures[0].rgb.size(); p += 3)
        colours.insert({pictures[0].rgb[p], pictures[0].rgb[p + 1], pictures[0].rgb[p + 2]});
    EXPECT_GT(colours.size(), 20u);
    RwlDestroyScene(scene);
    RwlDestroyClump(child);
    RwlDestroyClump(wallChild);
    for (RwlClump* c : clumps) RwlDestroyClump(c);
    RwlDestroyTexture(texture);
}

// Bands drawn by several threads give the very picture of one thread: a scene of many
// overlapping, translucent and clipped quads at 1, 2, 3 and 8 threads and at the chosen count.
TEST_P(RwlRender, AnyNumberOfBandThreadsDrawsTheSamePicture) {
    RwlTexture* texture = Texture("checker");
    ASSERT_NE(texture, nullptr);
    std::vector<RwlClump*> quads;
    RwlScene* scene = RwlCreateScene();
    for (int i = 0; i < 24; ++i) {
        RwlClump* q = Quad(float(i % 6) * 0.7f - 1.8f, float(i / 6) * 0.9f - 1.0f,
                           i % 3 ? texture : nullptr, 1.0f + float(i % 4), i % 5 ? 1.0f : 0.5f);
        RwlAddClumpToScene(scene, q);
        quads.push_back(q);
    }
    const int saved = RwlGetRenderThreads();
    std::vector<port::image::RgbImage> pictures;
    for (int threads : {1, 2, 3, 8}) {
        RwlSetRenderThreads(threads);
        EXPECT_EQ(RwlGetRenderThreads(), threads);
        Begin();
        RwlRenderScene(scene);
        pictures.push_back(Picture());
    }
    // Left to choose (0), the pool tries both ways over the first frames.
    RwlSetRenderThreads(0);
    EXPECT_EQ(RwlGetRenderThreads(), 0);
    for (int frame = 0; frame < 6; ++frame) {
        Begin();
        RwlRenderScene(scene);
        pictures.push_back(Picture());
    }
    RwlSetRenderThreads(saved);
    for (std::size_t i = 1; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i].rgb, pictures[0].rgb) << "picture " << i;
    RwlDestroyScene(scene);
    for (RwlClump* q : quads) RwlDestroyClump(q);
    RwlDestroyTexture(texture);
}

// A clear large enough to be shared out in rows across the threads covers every row, at any
// thread count: each frame's new background leaves nothing of the one before.
// A shared clear gives each thread first the rows of its own bands in the last frame drawn
// in bands: after frames drawn in bands on a taller and on a shorter camera, every row of
// the picture is still cleared.
TEST_P(RwlRender, AClearSharedAcrossThreadsCoversEveryRow) {
    constexpr int kW = 400, kH = 300;
    RwlCamera* big = RwlCreateCamera(kW, kH, nullptr);
    RwlCamera* tall = RwlCreateCamera(kW, kH * 2, nullptr);
    RwlCamera* low = RwlCreateCamera(kW, kH / 3, nullptr);
    ASSERT_NE(big, nullptr);
    ASSERT_NE(tall, nullptr);
    ASSERT_NE(low, nullptr);
    RwlBeginModelling();
    RwlBeginClump();
    BuildSphere(0.0f, 3.0f, 0.8f, 0);
    RwlClump* ball = RwlEndClump();
    RwlEndModelling();
    ASSERT_NE(ball, nullptr);
    const int saved = RwlGetRenderThreads();
    int frame = 0;
    for (int threads : {1, 2, 3, 8})
        for (RwlCamera* before : {tall, low, big}) {
            RwlSetRenderThreads(threads);
            RwlSetCameraPosition(before, 0.0f, 0.0f, 0.8f);
            RwlBeginCameraUpdate(before, nullptr);
            RwlClearCamera(before);
            RwlRenderClump(ball);
            RwlEndCameraUpdate(before);
            RwlSetCameraBackgroundColour(big, frame % 2 ? 0.9f : 0.1f, 0.5f,
                                         frame % 2 ? 0.1f : 0.9f);
            ++frame;
            RwlBeginCameraUpdate(big, nullptr);
            RwlClearCamera(big);
            RwlEndCameraUpdate(big);
            RwlRaster* raster = RwlGetCameraRaster(big);
            const auto* pixels = static_cast<const std::uint8_t*>(RwlGetRasterPixels(raster));
            const int bytes = RwlGetRasterDepth(raster) / 8, stride = RwlGetRasterStride(raster);
            int wrongRows = 0;
            for (int y = 0; y < kH; ++y)
                wrongRows +=
                    std::memcmp(pixels + y * stride, pixels, std::size_t(kW * bytes)) != 0 ||
                    std::memcmp(pixels + y * stride, pixels + y * stride + (kW - 1) * bytes,
                                std::size_t(bytes)) != 0;
            RwlReleaseRasterPixels(raster);
            EXPECT_EQ(wrongRows, 0) << threads << " threads";
        }
    RwlSetRenderThreads(saved);
    RwlDestroyClump(ball);
    RwlDestroyCamera(low);
    RwlDestroyCamera(tall);
    RwlDestroyCamera(big);
}

// In a frame drawn by several threads a clear waits for the frame's first draw, in which each
// band clears its own rows. The picture is that of a clear done at once, with the camera as it
// was cleared (a background, backdrop offset and marked rectangle changed after the clear do
// not show), and the picture read between the clear and the draw is already cleared.
TEST_P(RwlRender, AClearLeftToTheBandsIsDoneAsTheCameraWasWhenCleared) {
    constexpr int kW = 320, kH = 240, kSkyRows = 60;
    RwlCamera* big = RwlCreateCamera(kW, kH, nullptr);
    RwlRaster* sky = RwlCreateRaster(kW / 2, kSkyRows, GetParam());
    ASSERT_NE(big, nullptr);
    ASSERT_NE(sky, nullptr);
    RwlSetCameraPosition(big, 0, -2.6f, 1.8f);
    RwlSetCameraLookUp(big, 0, 0, 1);
    RwlPointCameraAt(big, 0, 0, 0);
    auto* skyPixels = static_cast<std::uint8_t*>(RwlGetRasterPixels(sky));
    for (int y = 0; y < kSkyRows; ++y)
        for (int i = 0; i < RwlGetRasterStride(sky); ++i)
            skyPixels[y * RwlGetRasterStride(sky) + i] = std::uint8_t(y * 3 + i * 5 + 1);
    RwlReleaseRasterPixels(sky);
    RwlTexture* texture = Texture("checker");
    RwlScene* scene = RwlCreateScene();
    std::vector<RwlClump*> quads;
    for (int i = 0; i < 12; ++i) {
        quads.push_back(Quad(float(i % 4) * 0.8f - 1.2f, float(i / 4) * 1.1f - 1.0f,
                             i % 2 ? texture : nullptr, 1.0f, i % 3 ? 1.0f : 0.5f));
        RwlAddClumpToScene(scene, quads.back());
    }
    const int bytes = GetParam() / 8;
    auto copy = [&](RwlRaster* raster) {
        const auto* p = static_cast<const std::uint8_t*>(RwlGetRasterPixels(raster));
        std::vector<std::uint8_t> out;
        for (int y = 0; y < kH; ++y)
            out.insert(out.end(), p + y * RwlGetRasterStride(raster),
                       p + y * RwlGetRasterStride(raster) + kW * bytes);
        RwlReleaseRasterPixels(raster);
        return out;
    };
    const int saved = RwlGetRenderThreads();
    // Per (frame, read first): the pictures at one thread, then compared at the others.
    std::vector<std::uint8_t> expected[2][2], expectedCleared[2];
    for (int threads : {1, 2, 4, 8})
        for (bool readFirst : {false, true})
            for (int frame = 0; frame < 2; ++frame) {
                RwlSetRenderThreads(threads);
                RwlBeginCameraUpdate(big, nullptr);
                RwlSetCameraBackgroundColour(big, frame ? 0.8f : 0.1f, 0.4f, frame ? 0.1f : 0.7f);
                RwlSetCameraBackdrop(big, sky);
                RwlSetCameraBackdropViewport(big, 0, 10, kW, kSkyRows);
                RwlSetCameraBackdropOffset(big, 7 + frame * 30, 0);
                RwlMarkCameraRect(big, 40, 20, 100, 30);
                RwlClearCamera(big);
                RwlSetCameraBackgroundColour(big, 0.5f, 0.9f, 0.5f);
                RwlSetCameraBackdropOffset(big, 90, 0);
                RwlMarkCameraRect(big, 0, 0, kW, kH);
                std::vector<std::uint8_t> cleared;
                if (readFirst) cleared = copy(RwlGetCameraRaster(big));
                RwlRenderScene(scene);
                RwlEndCameraUpdate(big);
                const std::vector<std::uint8_t> picture = copy(RwlGetCameraRaster(big));
                if (threads == 1) {
                    expected[frame][readFirst] = picture;
                    if (readFirst) expectedCleared[frame] = cleared;
                    continue;
                }
                EXPECT_TRUE(picture == expected[frame][readFirst])
                    << threads << " threads, frame " << frame << (readFirst ? ", read first" : "");
                if (readFirst) {
                    EXPECT_TRUE(cleared == expectedCleared[frame])
                        << threads << " threads, frame " << frame;
                }
            }
    RwlSetRenderThreads(saved);
    // The frames differ (so that a row left uncleared shows), and the drawn quads cover part
    // of the picture only.
    EXPECT_NE(expected[0][0], expected[1][0]);
    EXPECT_NE(expected[0][1], expectedCleared[0]);
    RwlSetCameraBackdrop(big, nullptr);
    RwlDestroyScene(scene);
    for (RwlClump* q : quads) RwlDestroyClump(q);
    RwlDestroyTexture(texture);
    RwlDestroyRaster(sky);
    RwlDestroyCamera(big);
}

INSTANTIATE_TEST_SUITE_P(Depths, RwlRender, ::testing::Values(8, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 8 ? std::string("Bits8") : std::string("Bits16");
                         });

} // namespace
