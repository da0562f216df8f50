// Library operations the game relies on: device queries, matrices, clumps, materials, and
// the rasterizer's fill rule, clipping, culling and call order.
#include "port/ddraw/ddraw.h"
#include "port/rwl/image.h"
#include "port/rwl/rwl.h"
#include "port/win32/gdi.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace port::rwl;

namespace {

// Each test gets a freshly opened library, a 16-bit device with six bits of green, and a 64 by 48
// camera looking along +y with z up. A typical test builds geometry with Wall, opens a frame with
// Clear, renders, then reads the frame with Pixels. Position (24, 32) in row and column, index 24
// * 64 + 32, is the middle of the image and lies inside the centred walls.
class RwlLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // The pixel constants in the tests, such as 0x07E0 for full green, hold only for this
        // format, so a test that changes it sets it back before it ends.
        SetDeviceFormat(16, 6);
        RwlOpenLibrary("MSWindows", 0);
        camera = RwlCreateCamera(64, 48, nullptr);
        RwlSetCameraLookUp(camera, 0, 0, 1);
        RwlSetCameraLookAt(camera, 0, 1, 0);
    }
    void TearDown() override {
        // The camera goes first, while the library that made it is still open.
        RwlDestroyCamera(camera);
        RwlCloseLibrary();
    }

    // A vertical quad at distance y facing the camera at the origin, spanning x0..x1, z0..z1.
    static RwlClump* Wall(float y, float x0, float x1, float z0, float z1, float r, float g,
                          float b, float opacity = 1.0f, bool reversed = false) {
        // The build calls work on a current clump: colour and opacity must be set before the
        // polygon is added, because a polygon takes the values in force at that moment.
        RwlBeginModelling();
        RwlBeginClump();
        RwlSetBuildColour(r, g, b);
        RwlSetBuildOpacity(opacity);
        int v1 = RwlAddBuildVertex(x0, y, z0), v2 = RwlAddBuildVertex(x1, y, z0);
        int v3 = RwlAddBuildVertex(x1, y, z1), v4 = RwlAddBuildVertex(x0, y, z1);
        // Running v1 to v4 goes left to right along the bottom and back along the top, which is
        // the front as seen from the origin looking along +y. The opposite order makes the same
        // quad a back face, which is culled unless the clump is two-sided.
        if (reversed)
            RwlAddBuildQuad(v4, v3, v2, v1);
        else
            RwlAddBuildQuad(v1, v2, v3, v4);
        // The caller owns the finished clump and must destroy it.
        RwlClump* clump = RwlEndClump();
        RwlEndModelling();
        return clump;
    }

    // Leaves the camera update open, so rendering has to come between this call and Pixels, which
    // closes it. The whole image is invalidated first because tests draw several frames with one
    // camera and nothing of an earlier frame may remain.
    void Clear() {
        RwlBeginCameraUpdate(camera, nullptr);
        RwlInvalidateCameraRect(camera, 0, 0, 64, 48);
        RwlClearCamera(camera);
    }

    // Ends the update that Clear began, then copies the raster into a packed array where pixel (x,
    // y) is at y * 64 + x. Rows are copied one at a time because the raster's stride may exceed
    // the 128 bytes of 64 two-byte pixels. This suits 16-bit formats only.
    std::vector<std::uint16_t> Pixels() {
        RwlEndCameraUpdate(camera);
        RwlRaster* raster = RwlGetCameraRaster(camera);
        std::vector<std::uint16_t> out(64 * 48);
        auto* p = static_cast<const std::uint8_t*>(RwlGetRasterPixels(raster));
        for (int y = 0; y < 48; ++y)
            std::memcpy(&out[std::size_t(y * 64)], p + y * RwlGetRasterStride(raster), 128);
        RwlReleaseRasterPixels(raster);
        return out;
    }

    RwlCamera* camera = nullptr;
};

TEST_F(RwlLibrary, DeviceInfoAnswersDepthPaletteAndDevice) {
    std::int32_t depth = 0;
    ASSERT_EQ(RwlGetDeviceInfo(kRwlInfoDepth, &depth, 4), 1);
    EXPECT_EQ(depth, 16);
    std::int32_t range = 7;
    EXPECT_EQ(RwlGetDeviceInfo(kRwlInfoPaletteRange, &range, 4), 0); // no palette range

    RwlPaletteEntry set[2] = {{1, 2, 3, 0}, {200, 100, 50, 0}};
    // The two colours land in entries 10 and 11, so entry 11 has the red of the second one, 200,
    // and entry 10 the blue of the first, 3.
    ASSERT_TRUE(RwlSetPaletteEntries(10, 2, set));
    port::win32::HPALETTE palette = nullptr;
    ASSERT_EQ(RwlGetDeviceInfo(kRwlInfoPalette, &palette, 4), 1);
    port::win32::PALETTEENTRY entries[256];
    ASSERT_EQ(port::win32::GetPaletteEntries(palette, 0, 256, entries), 256u);
    EXPECT_EQ(entries[11].peRed, 200);
    EXPECT_EQ(entries[10].peBlue, 3);
    // 250 + 10 is 260, beyond the 256 entries. The array passed holds only two colours, so the
    // call has to refuse on the range alone.
    EXPECT_FALSE(RwlSetPaletteEntries(250, 10, set)); // past the end

    const RwlDeviceRecord* record = nullptr;
    ASSERT_EQ(RwlGetDeviceInfo(kRwlInfoDevice, &record, 4), 1);
    EXPECT_STREQ(record->name, "Software");
    EXPECT_EQ(record->flags & kRwlDevice3DAccelerator, 0u);
    SetAcceleratorReported(true);
    // The record is asked for again after the switch, so the check doesn't depend on whether the
    // earlier pointer shows the change.
    RwlGetDeviceInfo(kRwlInfoDevice, &record, 4);
    EXPECT_EQ(record->flags & kRwlDevice3DAccelerator, kRwlDevice3DAccelerator);
    // Switched back so that later tests see the plain software device again.
    SetAcceleratorReported(false);
}

TEST_F(RwlLibrary, FormatFollowsTheDisplayUntilOneIsSet) {
    // The variable has to be set before the driver configuration is reset, and the reset has to
    // come before the depth is queried, for the 8 to be seen.
    setenv("VESKER_DESKTOP_DEPTH", "8", 1);
    port::ddraw::ResetDriverConfig();
    FollowDisplayFormat();
    std::int32_t depth = 0;
    RwlGetDeviceInfo(kRwlInfoDepth, &depth, 4);
    EXPECT_EQ(depth, 8);
    // A raster over 8-bit memory needs only a byte per pixel; a 16-bit device would refuse it.
    std::vector<std::uint8_t> memory(16 * 4);
    // Sixteen pixels in a 16-byte row fit at one byte each. At two bytes each they would need 32,
    // which is why the same call fails further down.
    RwlRaster* raster = RwlCreateRasterOnMemory(16, 4, 16, memory.data());
    EXPECT_EQ(RwlGetRasterDepth(raster), 8);
    RwlDestroyRaster(raster);
    // An explicit format wins over the display: the variable still says 8 here, yet the query
    // answers 16.
    SetDeviceFormat(16, 5);
    RwlGetDeviceInfo(kRwlInfoDepth, &depth, 4);
    EXPECT_EQ(depth, 16);
    EXPECT_EQ(RwlCreateRasterOnMemory(16, 4, 16, memory.data()), nullptr);
    // Environment and driver configuration are shared by the whole process, so both are put back,
    // in the same order as above: variable first, then reset.
    unsetenv("VESKER_DESKTOP_DEPTH");
    port::ddraw::ResetDriverConfig();
    SetDeviceFormat(16, 6);
}

TEST_F(RwlLibrary, SixteenBitRastersOnMemoryNeedWholePixelRows) {
    // An odd row pitch would put every other row's 16-bit pixels off their alignment.
    alignas(4) std::uint8_t memory[34 * 4] = {};
    // A pitch of 33 is long enough for sixteen two-byte pixels, which take 32, so only its oddness
    // can be the reason for refusal.
    RwlRaster* odd = RwlCreateRasterOnMemory(16, 4, 33, memory);
    // Runs only if the odd pitch was accepted. Clearing through such a raster makes the misaligned
    // writes actually happen, so a sanitizer can report them besides the failed expectation below.
    if (odd) {
        RwlCamera* view = RwlCreateCamera(16, 4, odd);
        RwlBeginCameraUpdate(view, nullptr);
        RwlClearCamera(view);
        RwlEndCameraUpdate(view);
        RwlDestroyCamera(view);
        RwlDestroyRaster(odd);
    }
    EXPECT_EQ(odd, nullptr);
    RwlRaster* raster = RwlCreateRasterOnMemory(16, 4, 34, memory);
    ASSERT_NE(raster, nullptr);
    // A refused change must leave the raster as it was, hence the stride of 34 right after. The
    // pitch of 32 that follows is the smallest that holds a row, and success returns the raster
    // itself.
    EXPECT_EQ(RwlSetRasterMemory(raster, 35, memory), nullptr);
    EXPECT_EQ(RwlGetRasterStride(raster), 34);
    EXPECT_EQ(RwlSetRasterMemory(raster, 32, memory), raster);
    RwlDestroyRaster(raster);
}

// Filled in by the hook below. The x starts at -1 so that a hook that never ran can't be mistaken
// for one that got the expected 8. The address of gShowX also serves elsewhere as an arbitrary
// client data pointer.
int gOutWidth = 0, gOutHeight = 0, gShowX = -1;
// Stands in for the display: it keeps the destination x and the output size and ignores the
// pixels.
void RecordShow(void*, const void*, int, int, const RwlPaletteEntry*, int x, int, int, int,
                int outW, int outH) {
    gShowX = x;
    gOutWidth = outW;
    gOutHeight = outH;
}

TEST_F(RwlLibrary, OutputSizeControlScalesTheShownImage) {
    SetShowImageHook(RecordShow);
    // The viewport is 32 by 24 and the requested output 64 by 48, so the image is doubled in both
    // directions. Its position is not scaled: x arrives as 8, not 16.
    RwlSetCameraViewport(camera, 8, 0, 32, 24);
    RwlOutputSize record{camera, 64, 48};
    RwlDeviceControl(kRwlControlOutputSize, 0, &record, 12);
    RwlShowCameraImage(camera, nullptr);
    EXPECT_EQ(gShowX, 8);
    EXPECT_EQ(gOutWidth, 64);
    EXPECT_EQ(gOutHeight, 48);
    // Removed so that later tests showing an image don't run the recorder.
    SetShowImageHook(nullptr);
}

TEST_F(RwlLibrary, MatrixModesReplacePreAndPostConcatenate) {
    RwlMatrix* m = RwlCreateMatrix();
    // Replace discards what the matrix held, so the steps that follow build on a pure scale by 2.
    RwlScaleMatrix(m, 2, 2, 2, kRwlReplace);
    RwlRotateMatrix(m, 0, 0, 1, 90, kRwlPostConcat); // then turn +x towards +y
    RwlTranslateMatrix(m, 10, 0, 0, kRwlPostConcat);
    // (1, 0, 0) -> scaled (2, 0, 0) -> turned (0, 2, 0) -> moved (10, 2, 0): row 0 is the image of
    // x.
    EXPECT_NEAR(RwlGetMatrixElement(m, 0, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(RwlGetMatrixElement(m, 0, 1), 2.0f, 1e-6f);
    EXPECT_EQ(RwlGetMatrixElement(m, 3, 0), 10.0f);
    // The new translation acts before the scale, so its 5 becomes 5 x 2 = 10. The turn about z
    // leaves that value alone; post-concatenated it would have stayed 5.
    RwlTranslateMatrix(m, 0, 0, 5, kRwlPreConcat); // applied first: scaled along with the rest
    EXPECT_NEAR(RwlGetMatrixElement(m, 3, 2), 10.0f, 1e-6f);
    // The elements are listed row by row with the translation in the last row, so element (3, 1)
    // is the 8.
    float elements[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    RwlSetMatrixElements(RwlGetScratchMatrix(), elements);
    // The source comes first and the destination second: m receives the scratch matrix, as the
    // next check shows.
    RwlCopyMatrix(RwlGetScratchMatrix(), m);
    EXPECT_EQ(RwlGetMatrixElement(m, 3, 1), 8.0f);
    EXPECT_EQ(RwlGetMatrixElement(m, 4, 0), 0.0f); // out of range reads 0
    RwlV3d v{3, 0, 4};
    // The return value is the length before normalizing, the root of 9 + 16, and the vector is
    // changed in place: z becomes 4 / 5.
    EXPECT_EQ(RwlNormalizeVector(&v), 5.0f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    RwlDestroyMatrix(m);
}

TEST_F(RwlLibrary, ChildClumpsFollowTheirParentAndOutliveItsDestruction) {
    RwlClump* parent = Wall(5, -1, 1, -1, 1, 1, 1, 1);
    RwlClump* child = Wall(5, -1, 1, -1, 1, 1, 0, 0);
    // Any pointer will do here. It is compared later to see that the data stays with the child and
    // is not passed on to a duplicate.
    RwlSetClumpData(child, &gShowX);
    ASSERT_EQ(RwlAddChildClump(parent, child), child);
    EXPECT_EQ(RwlGetClumpParent(child), parent);
    // The parent is already above the child, so linking it below would close a loop that a walk up
    // or down the tree could never leave.
    EXPECT_EQ(RwlAddChildClump(child, parent), nullptr); // no cycles
    RwlMatrix* m = RwlCreateMatrix();
    RwlTranslateMatrix(m, 0, 0, 3, kRwlReplace);
    // Only the parent is moved. The child's own transform is untouched, so the 3 read from its
    // world matrix must come through the parent.
    RwlTransformClump(parent, m, kRwlReplace);
    RwlGetClumpWorldMatrix(child, m);
    EXPECT_EQ(RwlGetMatrixElement(m, 3, 2), 3.0f);
    RwlClump* copy = RwlDuplicateClump(parent); // attached children are not copied
    EXPECT_EQ(RwlGetClumpPolygonCount(copy), 1);
    RwlClump* childCopy = RwlDuplicateClump(child);
    EXPECT_EQ(RwlGetClumpData(childCopy), nullptr); // each duplicate gets its own data
    RwlDestroyClump(childCopy);
    // A child attached with RwlAddChildClump is released, not freed, when its parent goes. The
    // test therefore still owns it and destroys it below.
    RwlDestroyClump(parent);
    EXPECT_EQ(RwlGetClumpParent(child), nullptr);
    EXPECT_EQ(RwlGetClumpData(child), &gShowX);
    RwlRemoveChildClump(child); // already free: harmless
    RwlDestroyClump(child);
    RwlDestroyClump(copy);
    RwlDestroyMatrix(m);
}

TEST_F(RwlLibrary, DestroyingAModelTakesItsPartsOutOfScenes) {
    std::string dir = testsupport::MakeTempDir("rwl-parts");
    // The inner clump is nested in the file, which makes it part of the model rather than
    // something attached later, so it shares the model's lifetime. The stream is a temporary,
    // closed at the end of the statement, so the text is on disk before the model is read.
    std::ofstream(dir + "/arm.rwx") << "vesker-model 1\n"
                                       "clump\n"
                                       "  vertex -1 5 -1\n  vertex 1 5 -1\n  vertex 0 5 1\n"
                                       "  triangle 1 2 3\n"
                                       "  clump\n    tag 7\n"
                                       "    vertex -1 5 -1\n    vertex 1 5 -1\n    vertex 0 5 1\n"
                                       "    triangle 1 2 3\n  end\n"
                                       "end\n";
    RwlAddSearchPath(dir.c_str(), kRwlSearchReplace);
    RwlClump* model = RwlReadClumpFile("arm.rwx");
    ASSERT_NE(model, nullptr) << RwlGetLastError();
    RwlClump* part = RwlFindTaggedClump(model, 7);
    ASSERT_NE(part, nullptr);
    RwlScene* scene = RwlCreateScene();
    // Only the part is put in the scene, not the model, so destroying the model has to reach down
    // to its parts to find the scene entry.
    RwlAddClumpToScene(scene, part);
    ASSERT_EQ(RwlGetSceneClumpCount(scene), 1);
    RwlDestroyClump(model); // frees the part with it
    EXPECT_EQ(RwlGetSceneClumpCount(scene), 0);
    Clear();
    RwlRenderScene(scene); // must not reach the freed part (ASan)
    Pixels();
    RwlDestroyScene(scene);
}

TEST_F(RwlLibrary, MaterialsAreSharedByReferenceAndSurviveTheirCreator) {
    RwlClump* clump = Wall(5, -1, 1, -1, 1, 1, 1, 1);
    RwlMaterial* original = RwlCreateMaterial();
    RwlMaterial* smoke = RwlDuplicateMaterial(original);
    // Destroyed before the duplicate is used, to show that the duplicate doesn't lean on it.
    RwlDestroyMaterial(original);
    RwlSetMaterialOpacity(smoke, 0.5f);
    // The setter itself is the callback: it is called with each polygon and with the material as
    // the data argument.
    RwlForAllClumpPolygons(clump, RwlSetPolygonMaterial, smoke);
    int seen = 0;
    RwlForAllClumpPolygons(
        clump,
        [](RwlPolygon* p, void* data) -> RwlPolygon* {
            // Comparing for equality is fine here because 0.5 has an exact float value and nothing
            // is calculated from it on the way.
            if (RwlGetMaterialOpacity(RwlGetPolygonMaterial(p)) == 0.5f) ++*static_cast<int*>(data);
            return p;
        },
        &seen);
    EXPECT_EQ(seen, 1);
    RwlDestroyMaterial(smoke); // the polygon keeps it until the clump goes
    RwlMaterial* clamped = RwlCreateMaterial();
    // Opacity is kept within 0 to 1: 2 is stored as 1, and -1 as 0.
    EXPECT_EQ(RwlGetMaterialOpacity(RwlSetMaterialOpacity(clamped, 2.0f)), 1.0f);
    EXPECT_EQ(RwlGetMaterialOpacity(RwlSetMaterialOpacity(clamped, -1.0f)), 0.0f);
    RwlDestroyMaterial(clamped);
    Clear();
    // By now the test has given up its own hold on the material, so this draw reads it solely
    // through the polygon's reference.
    RwlRenderClump(clump);
    Pixels();
    RwlDestroyClump(clump);
}

TEST_F(RwlLibrary, SharedEdgesAreDrawnOnceWithoutCracks) {
    // Two halves of one quad at half opacity over black: a pixel drawn twice would be brighter.
    RwlBeginModelling();
    RwlBeginClump();
    RwlSetBuildColour(1, 1, 1);
    RwlSetBuildOpacity(0.5f);
    // The corners are uneven on purpose, so the edges slant and cross pixels at varied positions
    // instead of falling on neat boundaries.
    int a = RwlAddBuildVertex(-1.3f, 4, -0.9f), b = RwlAddBuildVertex(1.1f, 4, -1.2f);
    int c = RwlAddBuildVertex(0.9f, 4, 1.3f), d = RwlAddBuildVertex(-1.2f, 4, 0.7f);
    // Both triangles use the edge from a to c. The fill rule must give each pixel along it to
    // exactly one of them.
    RwlAddBuildTriangle(a, b, c);
    RwlAddBuildTriangle(a, c, d);
    RwlClump* clump = RwlEndClump();
    RwlEndModelling();
    Clear();
    RwlRenderClump(clump);
    std::vector<std::uint16_t> px = Pixels();
    // Unpacked, the value is red 15, green 31, blue 15: half of 31, 63 and 31 rounded down. A
    // second layer at half opacity would bring a pixel above that.
    const std::uint16_t half = 0x7BEF; // (16, 32, 16) of (31, 63, 31)
    int drawn = 0;
    for (int y = 0; y < 48; ++y) {
        // Tracks the leftmost and rightmost drawn pixel of the row. The shape is convex, so a row
        // is one unbroken span and every pixel between the two must be drawn.
        int first = -1, last = -1;
        for (int x = 0; x < 64; ++x) {
            std::uint16_t p = px[std::size_t(y * 64 + x)];
            EXPECT_TRUE(p == 0 || p == half) << x << "," << y << " " << p;
            if (p) {
                if (first < 0) first = x;
                last = x;
                ++drawn;
            }
        }
        // A row with nothing drawn keeps first at -1 and is skipped.
        for (int x = first; first >= 0 && x <= last; ++x)
            EXPECT_EQ(px[std::size_t(y * 64 + x)], half) << "crack";
    }
    // An all-black image would satisfy every check above, so the quad must also have covered a
    // real area.
    EXPECT_GT(drawn, 250);
    RwlDestroyClump(clump);
}

TEST_F(RwlLibrary, EdgesCutByTheNearPlaneStayShared) {
    // Two half-opaque triangles on either side of an edge that runs from behind the camera
    // to ahead of it: each cuts the edge at the near plane, from opposite ends. A pixel
    // drawn by both would be brighter than one half.
    struct Case {
        float a[3], b[3], left, right;
    };
    // Hexadecimal floats give the exact bits, so the rounding at the cut is the same in each
    // build. Decimal rewrites that are slightly off may no longer exercise it.
    const Case cases[] = {
        {{-0x1.024ce6p-7f, -0x1.1a8ff4p-1f, -0x1.a92978p-5f},
         {0x1.6ad48cp-1f, 0x1.b02258p+1f, -0x1.0098cp-1f},
         0x1.3af6c6p-1f,
         0x1.28d70cp-2f},
        {{-0x1.6916aap-4f, -0x1.b31decp-1f, -0x1.7163c6p-4f},
         {0x1.6085fcp-1f, 0x1.badf5ap+1f, -0x1.3e4f2cp-2f},
         0x1.2a49dep-1f,
         0x1.1799ep+0f},
        {{0x1.111634p-8f, -0x1.780818p+0f, -0x1.35d28ap-4f},
         {0x1.25955p-3f, 0x1.2336fp+1f, -0x1.e357c8p-2f},
         0x1.4c91a2p-1f,
         0x1.948d44p-2f},
    };
    // A larger image than the fixture's gives the shared edge more pixels along which a mismatch
    // can show.
    RwlCamera* view = RwlCreateCamera(320, 240, nullptr);
    RwlSetCameraLookUp(view, 0, 0, 1);
    RwlSetCameraLookAt(view, 0, 1, 0);
    for (const Case& k : cases) {
        RwlBeginModelling();
        RwlBeginClump();
        RwlSetBuildColour(1, 1, 1);
        RwlSetBuildOpacity(0.5f);
        int a = RwlAddBuildVertex(k.a[0], k.a[1], k.a[2]);
        int b = RwlAddBuildVertex(k.b[0], k.b[1], k.b[2]);
        int l = RwlAddBuildVertex(-3, k.left, -0.3f), r = RwlAddBuildVertex(3, k.right, -0.3f);
        // One triangle walks the edge from a to b, the other from b to a. If the cut point
        // depended on that direction, the two rounded results could differ and the triangles
        // overlap.
        RwlAddBuildTriangle(a, b, l);
        RwlAddBuildTriangle(b, a, r);
        RwlClump* clump = RwlEndClump();
        RwlEndModelling();
        // Whichever way the triangles turn after projection, neither may be culled, or there would
        // be no shared edge to test.
        RwlSetClumpFlags(clump, kRwlClumpTwoSided);
        RwlBeginCameraUpdate(view, nullptr);
        RwlInvalidateCameraRect(view, 0, 0, 320, 240);
        RwlClearCamera(view);
        RwlRenderClump(clump);
        RwlEndCameraUpdate(view);
        RwlRaster* raster = RwlGetCameraRaster(view);
        const auto* pixels = static_cast<const std::uint8_t*>(RwlGetRasterPixels(raster));
        int drawn = 0, twice = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                std::uint16_t p;
                std::memcpy(&p, pixels + y * RwlGetRasterStride(raster) + x * 2, 2);
                // A comparison adds 1 or 0. A pixel that is neither black nor exactly one half has
                // been blended more than once.
                drawn += p == 0x7BEF;
                twice += p != 0 && p != 0x7BEF;
            }
        RwlReleaseRasterPixels(raster);
        // Requires more than 10000 of the 76800 pixels, so triangles clipped away entirely can't
        // pass as free of overlap.
        EXPECT_GT(drawn, 10000);
        EXPECT_EQ(twice, 0);
        RwlDestroyClump(clump);
    }
    RwlDestroyCamera(view);
}

TEST_F(RwlLibrary, BackFacesAreCulledUnlessTheClumpIsTwoSided) {
    RwlClump* back = Wall(5, -1, 1, -1, 1, 1, 1, 1, 1.0f, true);
    Clear();
    RwlRenderClump(back);
    // Still the black background: the quad covers this pixel but faces away.
    EXPECT_EQ(Pixels()[24 * 64 + 32], 0);
    RwlSetClumpFlags(back, kRwlClumpTwoSided);
    Clear();
    RwlRenderClump(back);
    EXPECT_EQ(Pixels()[24 * 64 + 32], 0xFFFF);
    RwlDestroyClump(back);

    // Quads that are triangles, a corner repeated or the first three corners in a line,
    // face the way their whole outline turns.
    const int orders[][4] = {{1, 2, 3, 4}, {1, 1, 3, 4}, {4, 3, 2, 1}, {4, 4, 3, 1}};
    for (int k = 0; k < 4; ++k) {
        RwlBeginModelling();
        RwlBeginClump();
        RwlSetBuildColour(1, 1, 1);
        int v[4] = {RwlAddBuildVertex(-1, 5, -1), RwlAddBuildVertex(0, 5, -1),
                    RwlAddBuildVertex(1, 5, -1), RwlAddBuildVertex(0, 5, 1)};
        const int* o = orders[k];
        RwlAddBuildQuad(v[o[0] - 1], v[o[1] - 1], v[o[2] - 1], v[o[3] - 1]);
        RwlClump* clump = RwlEndClump();
        RwlEndModelling();
        Clear();
        RwlRenderClump(clump);
        // The first two orders face the camera and paint white; the other two are back faces and
        // leave the background.
        EXPECT_EQ(Pixels()[24 * 64 + 32], k < 2 ? 0xFFFF : 0) << k;
        RwlDestroyClump(clump);
    }
}

TEST_F(RwlLibrary, Format555PacksAndBlendsFiveBitsOfGreen) {
    // The depth stays at 16 bits and only the share of green changes, so the camera made in SetUp
    // still fits.
    SetDeviceFormat(16, 5);
    RwlClump* green = Wall(5, -1, 1, -1, 1, 0, 1, 0);
    RwlClump* halfRed = Wall(4, -1, 1, -1, 1, 1, 0, 0, 0.5f);
    Clear();
    RwlRenderClump(green);
    // Five bits of green sit at bits 5 to 9: 31 << 5 is 0x03E0, where the six-bit format would
    // give 0x07E0.
    EXPECT_EQ(Pixels()[24 * 64 + 32], 0x03E0);
    Clear();
    RwlRenderClump(green);
    RwlRenderClump(halfRed);
    // Half of full red plus half of the green beneath: 31 halves to 15 in both fields, with red
    // starting at bit 10.
    EXPECT_EQ(Pixels()[24 * 64 + 32], (15 << 10) | (15 << 5));
    RwlDestroyClump(green);
    RwlDestroyClump(halfRed);
    SetDeviceFormat(16, 6);
}

TEST_F(RwlLibrary, LightIsAmbientSurfaceTimesFaceValue) {
    RwlBeginModelling();
    RwlBeginClump();
    RwlSetBuildColour(1, 1, 1);
    // No light is added, so of the three surface values only the first, 0.8, shows in the result.
    RwlSetBuildSurface(0.8f, 0.3f, 0.0f);
    RwlSetBuildFaceValue(0.625f); // 0.8 x 0.625 = one half
    int a = RwlAddBuildVertex(-1, 5, -1), b = RwlAddBuildVertex(1, 5, -1);
    int c = RwlAddBuildVertex(1, 5, 1), d = RwlAddBuildVertex(-1, 5, 1);
    RwlAddBuildQuad(a, b, c, d);
    // The face value applies to polygons added after it, so the first quad keeps 0.625. For this
    // one 0.8 x 4 is 3.2, which is cut to 1.
    RwlSetBuildFaceValue(4.0f); // the back face, clamped to full light
    RwlAddBuildQuad(d, c, b, a);
    RwlClump* clump = RwlEndClump();
    RwlEndModelling();
    Clear();
    RwlRenderClump(clump);
    // 128 loses three bits for red and blue and two for green, giving 16, 32 and 16, packed as
    // 0x8410.
    EXPECT_EQ(Pixels()[24 * 64 + 32], 0x8410); // (128, 128, 128)
    // From y = 10 looking back, the second quad faces the camera and the first is culled, so the
    // same clump now shows the other face value.
    RwlSetCameraPosition(camera, 0, 10, 0);
    RwlSetCameraLookAt(camera, 0, -1, 0);
    Clear();
    RwlRenderClump(clump);
    EXPECT_EQ(Pixels()[24 * 64 + 32], 0xFFFF);
    RwlDestroyClump(clump);
}

TEST_F(RwlLibrary, PolygonsThroughTheNearPlaneAreClipped) {
    // A floor running from behind the camera to far ahead, under it.
    RwlBeginModelling();
    RwlBeginClump();
    RwlSetBuildColour(0, 1, 0);
    // Two corners are 50 behind the camera and two are 500 ahead. Projecting the rear ones as they
    // stand would divide by a negative distance and flip them over the horizon, so the quad must
    // be cut first.
    int a = RwlAddBuildVertex(-50, -50, -1), b = RwlAddBuildVertex(50, -50, -1);
    int c = RwlAddBuildVertex(50, 500, -1), d = RwlAddBuildVertex(-50, 500, -1);
    RwlAddBuildQuad(a, b, c, d);
    RwlClump* floor = RwlEndClump();
    RwlEndModelling();
    Clear();
    RwlRenderClump(floor);
    std::vector<std::uint16_t> px = Pixels();
    EXPECT_EQ(px[47 * 64 + 0], 0x07E0); // bottom corners: the floor just in front
    EXPECT_EQ(px[47 * 64 + 63], 0x07E0);
    EXPECT_EQ(px[0], 0); // above the horizon
    RwlDestroyClump(floor);
}

TEST_F(RwlLibrary, SeparateRenderCallsDrawInCallOrderAndOneCallSortsBackToFront) {
    RwlClump* nearRed = Wall(3, -1, 1, -1, 1, 1, 0, 0);
    RwlClump* farBlue = Wall(6, -2, 2, -2, 2, 0, 0, 1);
    Clear();
    RwlRenderClump(nearRed);
    RwlRenderClump(farBlue); // no depth test between calls: the later one covers
    EXPECT_EQ(Pixels()[24 * 64 + 32], 0x001F);
    // Both quads are now drawn by one call on the root. Red at distance 3 is sorted after blue at
    // distance 6, the reverse of the result above.
    RwlAddChildClump(farBlue, nearRed); // one call: the nearer polygon ends on top
    Clear();
    RwlRenderClump(farBlue);
    EXPECT_EQ(Pixels()[24 * 64 + 32], 0xF800);
    RwlScene* scene = RwlCreateScene();
    // Detached first, so that the scene holds two independent clumps and red isn't also drawn
    // through blue.
    RwlRemoveChildClump(nearRed);
    // The nearer quad is added first. If the scene drew in order of addition, blue would cover it,
    // so red on top shows that sorting spans all clumps of the scene.
    RwlAddClumpToScene(scene, nearRed);
    RwlAddClumpToScene(scene, farBlue);
    Clear();
    RwlRenderScene(scene);
    EXPECT_EQ(Pixels()[24 * 64 + 32], 0xF800);
    RwlDestroyClump(nearRed); // leaves the scene
    EXPECT_EQ(RwlGetSceneClumpCount(scene), 1);
    // Destroying the scene doesn't destroy the clumps in it: blue is still freed separately
    // afterwards.
    RwlDestroyScene(scene);
    RwlDestroyClump(farBlue);
}

// A light is in one scene at a time; a scene or a light destroyed later never touches the
// other (under ASan a stale entry in a scene's list is reported).
TEST_F(RwlLibrary, LightsMoveBetweenScenesAndLeaveThemWhenDestroyed) {
    RwlScene* a = RwlCreateScene();
    RwlScene* b = RwlCreateScene();
    RwlLight* light = RwlCreateLight();
    // Adding returns the scene on success, while removing returns the light, whether or not it was
    // in a scene.
    EXPECT_EQ(RwlAddLightToScene(a, light), a);
    EXPECT_EQ(RwlAddLightToScene(b, light), b) << "moves from a to b";
    EXPECT_EQ(RwlAddLightToScene(nullptr, light), nullptr);
    EXPECT_EQ(RwlRemoveLightFromScene(light), light);
    EXPECT_EQ(RwlRemoveLightFromScene(light), light) << "in no scene: nothing to do";
    EXPECT_EQ(RwlRemoveLightFromScene(nullptr), nullptr);
    RwlAddLightToScene(a, light);
    // The light goes while still in scene a, so the scene destroyed next must no longer list it.
    // The second half takes the opposite order, with the scene gone before its light.
    RwlDestroyLight(light);
    RwlDestroyScene(a);
    RwlLight* kept = RwlCreateLight();
    RwlAddLightToScene(b, kept);
    RwlDestroyScene(b);
    EXPECT_EQ(RwlRemoveLightFromScene(kept), kept) << "a destroyed scene let go of its lights";
    RwlDestroyLight(kept);
}

TEST_F(RwlLibrary, DepthCueMixesTheFogColourByDistance) {
    RwlClump* wall = Wall(5, -2, 2, -2, 2, 1, 0, 0);
    float white[3] = {1, 1, 1};
    // The cue runs from 0 to 10 and the wall stands at 5, so the mix is (5 - 0) / (10 - 0), one
    // half.
    RwlDepthCue cue{1, 0.0f, 10.0f, 0.005f};
    RwlDeviceControl(kRwlControlDepthCueColour, 1, white, 0);
    RwlDeviceControl(kRwlControlDepthCue, 0, &cue, sizeof cue);
    RwlDeviceControl(kRwlControlDepthCueOn, 1, nullptr, 0);
    Clear();
    RwlRenderClump(wall);
    std::uint16_t fogged = Pixels()[24 * 64 + 32];
    // Wall and fog both have full red, so the mix can't change it. Green goes from 0 halfway to
    // 63, about 32, with one step allowed for rounding.
    EXPECT_EQ(fogged >> 11, 31);            // red stays full
    EXPECT_NEAR((fogged >> 5) & 63, 32, 1); // half way to white
    // The same clump is drawn again without the cue and comes out pure red, so the fog is applied
    // while drawing and not stored in the clump.
    RwlDeviceControl(kRwlControlDepthCueOn, 0, nullptr, 0);
    Clear();
    RwlRenderClump(wall);
    EXPECT_EQ(Pixels()[24 * 64 + 32], 0xF800);
    RwlDestroyClump(wall);
}

TEST_F(RwlLibrary, TextureCoordinatesWrapThirtyTwoTimes) {
    std::string dir = testsupport::MakeTempDir("rwl-wrap");
    Image stripe;
    stripe.width = 2;
    stripe.height = 1;
    // The picture is one red texel followed by one green one.
    stripe.palette = {{255, 0, 0}, {0, 255, 0}};
    stripe.pixels = {0, 1};
    ASSERT_TRUE(WriteBmp(dir + "/stripe.bmp", stripe, nullptr));
    RwlAddSearchPath(dir.c_str(), kRwlSearchReplace);
    RwlTexture* texture = RwlReadTexture("stripe.bmp");
    ASSERT_NE(texture, nullptr);
    // A parallel view straight at a quad as wide as the picture: one texel per pixel.
    RwlSetCameraProjection(camera, kRwlParallel);
    // The quad runs from x = -2 to 2 and fills the 64 columns. Its u goes from 0 to 32, and 32
    // repeats of two texels make 64, one per column.
    RwlSetCameraViewWindow(camera, 2.0f, 1.5f);
    RwlBeginModelling();
    RwlBeginClump();
    // Set on the build material before the quad is added, so the quad takes the texture with it.
    RwlSetMaterialTexture(RwlGetBuildMaterial(), texture);
    int a = RwlAddBuildVertexUv(-2, 5, -1, 0, 1, 0), b = RwlAddBuildVertexUv(2, 5, -1, 32, 1, 0);
    int c = RwlAddBuildVertexUv(2, 5, 1, 32, 0, 0), d = RwlAddBuildVertexUv(-2, 5, 1, 0, 0, 0);
    RwlAddBuildQuad(a, b, c, d);
    RwlClump* quad = RwlEndClump();
    RwlEndModelling();
    Clear();
    RwlRenderClump(quad);
    std::vector<std::uint16_t> px = Pixels();
    // Even columns show the red texel and odd ones the green. Checking the full row catches a u
    // that drifts or stops wrapping at the far end.
    for (int x = 0; x < 64; ++x)
        EXPECT_EQ(px[std::size_t(24 * 64 + x)], x % 2 ? 0x07E0 : 0xF800) << x;
    RwlDestroyClump(quad);
    RwlDestroyTexture(texture);
}

TEST_F(RwlLibrary, WildGeometryAndViewsDrawWithoutHarm) {
    // A quad twisted through the view, vertices at huge and non-numeric places, and
    // extreme view windows: nothing may be written outside the raster (ASan) or overflow.
    RwlClump* clump = Wall(2, -3, 3, -3, 3, 1, 1, 1);
    RwlSetClumpFlags(clump, kRwlClumpTwoSided);
    // Duplicated while the quad is still plain, so the two clumps can be damaged in different ways
    // below.
    RwlClump* copy = RwlDuplicateClump(clump);
    // What a sane wall looks like in the ordinary view, to compare with after the abuse.
    RwlClump* sane = Wall(4, -1, 1, -1, 1, 0, 1, 0);
    RwlSetCameraProjection(camera, kRwlPerspective);
    RwlSetCameraViewWindow(camera, 1, 0.75f);
    Clear();
    // An empty frame is kept to prove that the reference picture contains the wall. Otherwise two
    // blank frames would compare equal at the end.
    const std::vector<std::uint16_t> empty = Pixels();
    Clear();
    RwlRenderClump(sane);
    const std::vector<std::uint16_t> before = Pixels();
    ASSERT_NE(before, empty);
    // The first point lies behind the camera and pulls its quad through the near plane. The second
    // is close to the largest float, so multiplying it can reach infinity, and the third makes
    // comparisons false.
    RwlV3d twist{3, -1, 3}, huge{1e38f, 2, 1e38f}, nan{std::nanf(""), 2, 0};
    RwlSetClumpVertex(clump, 3, &twist);
    RwlSetClumpVertex(copy, 2, &huge);
    RwlSetClumpVertex(copy, 4, &nan);
    RwlSetClumpVertexUv(clump, 1, 1e30f, -1e30f);
    const float windows[][2] = {{1, 0.75f}, {1e-30f, 1e-30f}, {1e30f, 1e30f}, {1e-6f, 1e6f}};
    // Two projections with four windows make eight frames. The images are not checked; calling
    // Pixels ends the update that Clear began.
    for (int projection : {kRwlPerspective, kRwlParallel})
        for (const auto& w : windows) {
            RwlSetCameraProjection(camera, projection);
            RwlSetCameraViewWindow(camera, w[0], w[1]);
            Clear();
            RwlRenderClump(clump);
            RwlRenderClump(copy);
            Pixels();
        }
    RwlSetCameraViewport(camera, -100, -100, 100000, 100000); // larger than the raster
    Clear();
    RwlRenderClump(clump);
    Pixels();
    RwlRaster* sky = RwlCreateRaster(8, 8, 16);
    RwlSetCameraBackdrop(camera, sky);
    // Position plus size exceeds the range of a 32-bit int here, as it does in the calls below, so
    // an edge computed by simple addition would overflow.
    RwlSetCameraViewport(camera, 2147483000, -2147483000, 2147483647, 2147483647);
    RwlSetCameraBackdropOffset(camera, 2147483647, -2147483647);
    RwlSetCameraBackdropViewport(camera, 2147483647, 5, 2147483647, 2147483647);
    RwlBeginCameraUpdate(camera, nullptr);
    RwlMarkCameraRect(camera, 2147483647, 2147483647, 2147483647, 2147483647);
    RwlClearCamera(camera);
    RwlSetCameraViewport(camera, 0, 0, 64, 48);
    RwlSetCameraBackdropViewport(camera, 0, 0, 64, 48);
    Clear();
    Pixels();
    // The camera lets go of the backdrop before the raster is destroyed, since more frames are
    // drawn with it afterwards.
    RwlSetCameraBackdrop(camera, nullptr);
    RwlDestroyRaster(sky);
    // Back in the ordinary view the camera draws exactly as before.
    RwlSetCameraProjection(camera, kRwlPerspective);
    RwlSetCameraViewWindow(camera, 1, 0.75f);
    Clear();
    RwlRenderClump(sane);
    // Comparing the whole frame shows that none of the extreme settings left a trace in the
    // camera.
    EXPECT_EQ(Pixels(), before);
    RwlDestroyClump(sane);
    RwlDestroyClump(copy);
    RwlDestroyClump(clump);
}

TEST_F(RwlLibrary, ColoursThatAreNoNumberPaintBlack) {
    // In both depths, a material and a background colour of NaN give black, as 0 does.
    for (int depth : {8, 16}) {
        // The format is set before the camera is created, so the camera's raster has the depth
        // being tested.
        SetDeviceFormat(depth, 6);
        RwlCamera* view = RwlCreateCamera(16, 12, nullptr);
        RwlSetCameraLookUp(view, 0, 0, 1);
        RwlSetCameraLookAt(view, 0, 1, 0);
        // NaN fails both < and >, so a clamp that only asks whether a value is too small or too
        // large would let it through to the conversion to an integer.
        const float nan = std::nanf("");
        RwlClump* black = Wall(5, -1, 1, -1, 1, 0, 0, 0);
        RwlClump* odd = Wall(5, -1, 1, -1, 1, nan, nan, nan);
        // Draws one frame and returns its raw bytes. The fixture's Pixels can't be used, as it
        // assumes two bytes per pixel and a 64 by 48 image.
        auto paint = [&](RwlClump* clump, float background) {
            RwlSetCameraBackgroundColour(view, background, background, background);
            RwlBeginCameraUpdate(view, nullptr);
            RwlInvalidateCameraRect(view, 0, 0, 16, 12);
            RwlClearCamera(view);
            RwlRenderClump(clump);
            RwlEndCameraUpdate(view);
            RwlRaster* raster = RwlGetCameraRaster(view);
            const auto* p = static_cast<const std::uint8_t*>(RwlGetRasterPixels(raster));
            std::vector<std::uint8_t> out(p, p + 12 * RwlGetRasterStride(raster));
            RwlReleaseRasterPixels(raster);
            return out;
        };
        // Both frames come from the same camera, so stride and format agree and the bytes can be
        // compared directly.
        EXPECT_EQ(paint(odd, nan), paint(black, 0.0f)) << depth;
        RwlDestroyClump(odd);
        RwlDestroyClump(black);
        RwlDestroyCamera(view);
    }
    SetDeviceFormat(16, 6);
}

TEST_F(RwlLibrary, LookingAlongTheUpDirectionKeepsAnUprightFrame) {
    // Straight down with up (0, 0, 1): the axes stay at right angles, and a floor
    // under the camera fills the view instead of collapsing into a line.
    RwlSetCameraPosition(camera, 0, 0, 5);
    RwlPointCameraAt(camera, 0, 0, 0);
    RwlV3d f, u, r;
    RwlGetCameraLookAt(camera, &f);
    RwlGetCameraLookUp(camera, &u);
    RwlGetCameraLookRight(camera, &r);
    EXPECT_EQ(f.z, -1.0f);
    auto dot = [](RwlV3d a, RwlV3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    EXPECT_NEAR(dot(f, u), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(f, r), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(u, r), 0.0f, 1e-6f);
    // A zero vector would pass the right-angle checks too, so the length of up is checked as well.
    EXPECT_NEAR(dot(u, u), 1.0f, 1e-6f);
    RwlBeginModelling();
    RwlBeginClump();
    RwlSetBuildColour(1, 1, 1);
    int a = RwlAddBuildVertex(-9, -9, 0), b = RwlAddBuildVertex(9, -9, 0);
    int c = RwlAddBuildVertex(9, 9, 0), d = RwlAddBuildVertex(-9, 9, 0);
    RwlAddBuildQuad(a, b, c, d);
    RwlClump* floor = RwlEndClump();
    RwlEndModelling();
    // Which side of the floor faces up doesn't matter to this test, so culling is taken out of it.
    RwlSetClumpFlags(floor, kRwlClumpTwoSided);
    Clear();
    RwlRenderClump(floor);
    std::vector<std::uint16_t> px = Pixels();
    // Two opposite corners are enough: a view collapsed into a line could not cover both.
    EXPECT_EQ(px[0], 0xFFFF);
    EXPECT_EQ(px[47 * 64 + 63], 0xFFFF);
    RwlDestroyClump(floor);
}

TEST_F(RwlLibrary, VertexEditsAreCheckedAndNumberedFromOne) {
    RwlClump* clump = Wall(5, -1, 1, -1, 1, 1, 1, 1);
    RwlV3d p;
    // A wall has four vertices numbered 1 to 4, so 0 and 5 are the nearest invalid numbers on
    // either side.
    EXPECT_EQ(RwlGetClumpVertex(clump, 0, &p), nullptr);
    EXPECT_EQ(RwlGetClumpVertex(clump, 5, &p), nullptr);
    ASSERT_NE(RwlGetClumpVertex(clump, 1, &p), nullptr);
    // Vertex 1 is the first one Wall adds, at x0, which is -1 here.
    EXPECT_EQ(p.x, -1.0f);
    EXPECT_EQ(RwlSetClumpVertexUv(clump, 9, 1, 1), nullptr);
    // The last valid number is used, and reading it back shows that the edit reached that vertex.
    RwlSetClumpVertexUv(clump, 4, 32, 1);
    float u = 0, v = 0;
    ASSERT_TRUE(RwlGetClumpVertexUv(clump, 4, &u, &v));
    EXPECT_EQ(u, 32.0f);
    EXPECT_EQ(RwlGetClumpVertexCount(clump), 4);
    RwlDestroyClump(clump);
}

} // namespace
