// The counted 3D-library session and the scene wrapper's members.
#include "platform/display/scene3D.h"

#include "platform/core/devFile.h"
#include "port/win32/messageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace port::rwl;

namespace {

// Counts calls of the show-image hook. SetUp does not reset it, so a test that reads it sets it to
// 0 first.
int gShown = 0;
void CountShow(void*, const void*, int, int, const RwlPaletteEntry*, int, int, int, int, int, int) {
    ++gShown;
}

// Builds a white 2 x 2 square in the plane y = 5, centred on the y axis. A camera left at the
// origin therefore sees it in the middle of its picture and the background in the corner.
RwlClump* OneQuad() {
    RwlBeginModelling();
    RwlBeginClump();
    RwlSetBuildColour(1, 1, 1);
    int a = RwlAddBuildVertex(-1, 5, -1), b = RwlAddBuildVertex(1, 5, -1);
    int c = RwlAddBuildVertex(1, 5, 1), d = RwlAddBuildVertex(-1, 5, 1);
    RwlAddBuildQuad(a, b, c, d); // counter-clockwise as seen from the origin looking along +y
    RwlClump* clump = RwlEndClump();
    RwlEndModelling();
    return clump;
}

// SetUp opens the library once, so a test body starts with a count of 1. The count, the image hook
// and the accelerator setting are globals, which TearDown puts back for the next test.
class Scene3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        port::win32::ResetShownBoxes();
        Open3DLibrary();
    }
    void TearDown() override {
        while (g3DLibraryOpenCount > 0) Close3DLibrary();
        // The loop above does nothing for a count below zero. Setting 0 here keeps a test that
        // stops early at -1 from turning the next SetUp's opening into a step from -1 to 0, which
        // opens nothing.
        g3DLibraryOpenCount = 0;
        SetShowImageHook(nullptr);
        SetAcceleratorReported(false);
    }
    // The camera's first pixel and the centre pixel (16 bits).
    static std::uint16_t Pixel(SceneCamera& camera, int x, int y) {
        // The pixels must be released again after reading, so the value is copied out first. The
        // byte offset is row times stride plus two bytes a pixel: (16, 12) lies at 12 strides +
        // 32.
        RwlRaster* raster = RwlGetCameraRaster(camera.camera);
        auto* p = static_cast<const std::uint8_t*>(RwlGetRasterPixels(raster));
        std::uint16_t v;
        std::memcpy(&v, p + y * RwlGetRasterStride(raster) + 2 * x, 2);
        RwlReleaseRasterPixels(raster);
        return v;
    }
};

TEST_F(Scene3DTest, TwoOpensAndClosesOpenTheLibraryOnceAndScenesSurviveTheFirstClose) {
    Open3DLibrary();
    EXPECT_EQ(g3DLibraryOpenCount, 2);
    // Scene and clump are left to the last close, which destroys them. Deleting them here would
    // free them twice, and neither pointer may be followed after that close.
    auto* scene = new Scene3D;
    ASSERT_NE(scene->scene, nullptr);
    auto* clump = new SceneClump(scene, OneQuad());
    EXPECT_EQ(RwlGetSceneClumpCount(scene->scene), 1);
    // The count goes from 2 to 1, so the library stays open and the lists keep their entries.
    Close3DLibrary();
    EXPECT_TRUE(RwlIsLibraryOpen());
    EXPECT_EQ(gSceneListHead, scene);
    EXPECT_EQ(scene->clumps.head, clump);
    Close3DLibrary();
    EXPECT_FALSE(RwlIsLibraryOpen());
    EXPECT_EQ(gSceneListHead, nullptr); // torn down with its members
    EXPECT_EQ(gSceneListTail, nullptr);
}

// The count runs 1, 0, -1, 0. Only the step from 0 to 1 opens the library, so an extra close has
// to be made up for before an open takes effect.
TEST_F(Scene3DTest, UnbalancedCloseOnlyCountsBelowZero) {
    Close3DLibrary();
    EXPECT_FALSE(RwlIsLibraryOpen());
    Close3DLibrary();
    EXPECT_EQ(g3DLibraryOpenCount, -1);
    Open3DLibrary(); // back to 0: not an opening
    EXPECT_FALSE(RwlIsLibraryOpen());
}

TEST_F(Scene3DTest, NullClumpJoinsTheListOnlyAndShowHideChangeTheFlag) {
    Scene3D scene;
    // Declared after the scene, so it is destroyed before it and can still leave the scene's list.
    SceneClump empty(&scene, nullptr);
    EXPECT_EQ(scene.clumps.head, &empty);
    EXPECT_EQ(RwlGetSceneClumpCount(scene.scene), 0);
    empty.Hide();
    EXPECT_EQ(empty.visible, 0);
    empty.Show();
    EXPECT_EQ(empty.visible, 1);
    EXPECT_EQ(RwlGetSceneClumpCount(scene.scene), 0);
    // A null clump is accepted silently, unlike a null scene, which raises a message box.
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
}

TEST_F(Scene3DTest, ShowOnVisibleAndHideOnHiddenDoNothing) {
    Scene3D scene;
    SceneClump member(&scene, OneQuad());
    // The member is visible from its construction, so this Show must not add the clump a second
    // time: the count stays 1.
    member.Show();
    EXPECT_EQ(RwlGetSceneClumpCount(scene.scene), 1);
    member.Hide();
    member.Hide();
    EXPECT_EQ(RwlGetSceneClumpCount(scene.scene), 0);
    // Taken out by hand behind the wrapper's back: a second Hide must not touch it again.
    RwlAddClumpToScene(scene.scene, member.clump);
    // Hide goes by the visible flag, which is already 0, and not by what the library's scene
    // holds. The clump added by hand therefore stays and the count is still 1.
    member.Hide();
    EXPECT_EQ(RwlGetSceneClumpCount(scene.scene), 1);
    member.Show();
    EXPECT_EQ(member.visible, 1);
}

// The flags are bits: 1 clears to the background colour, 2 renders the scene and 4 shows the
// picture. The steps build on each other, because the raster keeps its pixels from one Draw to the
// next.
TEST_F(Scene3DTest, DrawFlagsChooseClearRenderAndPresent) {
    Scene3D scene;
    SceneClump member(&scene, OneQuad());
    SceneCamera camera(&scene, 32, 24, nullptr);
    RwlSetCameraBackgroundColour(camera.camera, 0, 0, 1.0f);
    SetShowImageHook(CountShow);
    gShown = 0;
    // 16-bit 5-6-5 pixels: blue at full strength is the low five bits, 0x1F, and white sets all
    // sixteen.
    const std::uint16_t blue = 0x001F, white = 0xFFFF;

    camera.Draw(4, nullptr, nullptr); // present only: nothing drawn
    EXPECT_EQ(gShown, 1);
    EXPECT_EQ(Pixel(camera, 16, 12), 0);

    camera.Draw(1, nullptr, nullptr); // clear without rendering
    EXPECT_EQ(gShown, 1);
    EXPECT_EQ(Pixel(camera, 16, 12), blue);

    camera.Draw(2, nullptr, nullptr); // render over the cleared picture
    EXPECT_EQ(Pixel(camera, 16, 12), white);
    EXPECT_EQ(Pixel(camera, 0, 0), blue);

    // Clearing without rendering wipes the white square, so the centre is blue again, and the
    // picture is shown a second time.
    camera.Draw(1 | 4, nullptr, nullptr);
    EXPECT_EQ(Pixel(camera, 16, 12), blue);
    EXPECT_EQ(gShown, 2);
}

TEST_F(Scene3DTest, ParallelCameraGetsAViewWindowFromItsScale) {
    Scene3D scene;
    SceneCamera camera(&scene, 640, 480, nullptr);
    float w, h;
    RwlGetCameraViewWindow(camera.camera, &w, &h);
    EXPECT_FLOAT_EQ(w, 1.0f);
    EXPECT_FLOAT_EQ(h, 0.75f);
    // Changing the projection in the library leaves the wrapper's view window to be worked out
    // again, which ApplyViewport does.
    RwlSetCameraProjection(camera.camera, kRwlParallel);
    camera.ApplyViewport();
    RwlGetCameraViewWindow(camera.camera, &w, &h);
    // In parallel projection the window is the size in pixels divided by the scale. 640 / 45 is
    // about 14.2 and 480 / 45 about 10.7; after SetSize with scale 60, 240 / 60 gives 4.
    EXPECT_FLOAT_EQ(w, 640.0f / 45.0f);
    EXPECT_FLOAT_EQ(h, 480.0f / 45.0f);
    camera.SetSize(320, 240, 60.0f);
    RwlGetCameraViewWindow(camera.camera, &w, &h);
    EXPECT_FLOAT_EQ(w, 320.0f / 60.0f);
    EXPECT_FLOAT_EQ(h, 4.0f);
}

TEST_F(Scene3DTest, PerspectiveViewportTakesTheOffsetAndOutputSizeReachesTheDevice) {
    Scene3D scene;
    SceneCamera camera(&scene, 640, 480, nullptr);
    // The offsets are plain fields. They are set before SetSize because that call passes them on
    // to the library camera with the new size.
    camera.viewportX = 97;
    camera.viewportY = 10;
    camera.SetSize(447, 300, 60.0f);
    int x, y, w, h;
    RwlGetCameraViewport(camera.camera, &x, &y, &w, &h);
    EXPECT_EQ(x, 97);
    EXPECT_EQ(w, 447);
    camera.SetOutputSize(894, 600);
    EXPECT_EQ(camera.outputWidth, 894);
    // The camera starts at the origin looking along +y with +z up.
    RwlV3d at, up, right;
    RwlGetCameraLookAt(camera.camera, &at);
    RwlGetCameraLookUp(camera.camera, &up);
    RwlGetCameraLookRight(camera.camera, &right);
    EXPECT_FLOAT_EQ(at.y, 1.0f);
    EXPECT_FLOAT_EQ(up.z, 1.0f);
    EXPECT_FLOAT_EQ(right.x, 1.0f);
}

TEST_F(Scene3DTest, AcceleratorFollowsTheSettingAndSearchPathsFindModels) {
    EXPECT_EQ(Has3DAccelerator(), 0);
    SetAcceleratorReported(true);
    EXPECT_EQ(Has3DAccelerator(), 1);

    // The root directory is a global that other tests build paths from, so it is saved and put
    // back before the checks.
    const std::string savedRoot = gRootDirectory;
    gRootDirectory = "/some/root";
    char buffer[64];
    // The buffer must hold the whole path and its terminator; here that is 11 of 64 bytes.
    CopyRootDirectory(buffer);
    gRootDirectory = savedRoot;
    EXPECT_STREQ(buffer, "/some/root");
}

TEST_F(Scene3DTest, TeardownDestroysLightsAndCamerasLeftInTheScene) {
    auto* scene = new Scene3D;
    auto* light = new SceneLight(scene, RwlCreateLight());
    light->Show();
    // No pointer is kept: the scene's list is what leads the teardown to this camera.
    new SceneCamera(scene, 16, 16, nullptr);
    EXPECT_EQ(scene->lights.head, light);
    // Closes the one opening made by SetUp, so the count is 0 and TearDown's loop has nothing left
    // to close.
    Close3DLibrary(); // frees them all (ASan reports any leak)
    EXPECT_EQ(gSceneListHead, nullptr);
}

TEST_F(Scene3DTest, MissingClumpSceneIsReportedAndSkipped) {
    // The constructor reports the null scene with one message box and still returns a usable
    // object, which is destroyed at the end of the test while the library is open.
    SceneClump orphan(nullptr, OneQuad());
    EXPECT_EQ(port::win32::ShownBoxCount(), 1);
}

} // namespace
