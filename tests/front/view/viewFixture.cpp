/*
 * Sets up and takes down a rendering scene for tests, and turns camera rasters into RGB pictures.
 * Building points global directories, display settings and the model manager at a private data
 * tree, then a view is made over that scene, rendered and read back. Nearly all of this state is
 * global, so teardown must undo it before the next build. A frame can be rendered only after a
 * view has been made; without one the picture comes back empty.
 */
#include "front/view/viewFixture.h"

#include "front/models/builtModels.h"
#include "front/models/modelFiles.h"
#include "front/view/sceneRenderer.h"
#include "match/gameSystems.h"
#include "platform/core/devFile.h"
#include "platform/core/ptrArray.h"
#include "platform/core/settings.h"
#include "platform/display/scene3D.h"
#include "port/rwl/rwl.h"
#include "port/win32/messageBox.h"
#include "support/golden.h"
#include "support/viewTree.h"
#include "world/arena.h"

using namespace port::rwl;

void ViewSceneTest::Build(int wantedDepth) {
    TearDownScene();
    depth = wantedDepth;
    // Only the first build saves the directories; a rebuild would otherwise save the private root
    // over the values to restore.
    if (root.empty()) {
        root = testsupport::MakeTempDir("view");
        savedRoot = gRootDirectory;
        savedCdRom = gCdRomDirectory;
    }
    ASSERT_TRUE(testsupport::LinkViewData(root, true));
    gRootDirectory = root;
    gCdRomDirectory = root;
    gInstallationType = 0;
    SetDeviceFormat(depth, 6);
    RwlOpenLibrary("MSWindows", 0);
    RwlAddSearchPath((root + "/data/models").c_str(), kRwlSearchReplace);
    RwlAddSearchPath((root + "/data/textures").c_str(), kRwlSearchAppend);
    gModelDetail = 2;
    gFloorTextures = 1;
    gShadows = 1;
    gBackdrop = 1;
    gDisplayRealism = 7;
    gScene = new Scene3D;
    gWorldScene = RwlCreateScene();
    InitModelManager();
    gModelScene = gScene;
    gArenaGridWidth = 2;
    gArenaGridHeight = 2;
    gArenaGrid[0] = 0, gArenaGrid[1] = 1, gArenaGrid[2] = 2, gArenaGrid[3] = 0;
    port::win32::ResetShownBoxes();
}

void ViewSceneTest::TearDownScene() {
    // The scene pointer doubles as the built flag, so the first build, or a teardown after the
    // data link failed, stops here.
    if (!gScene) return;
    delete view;
    view = nullptr;
    gActiveView = nullptr;
    auto empty = [](PtrArray* list) {
        // Ends only because releasing an instance takes it off the list; the count is read afresh
        // on each pass.
        while (list && list->count > 0)
            ReleaseModelInstance(static_cast<ModelInstance*>(list->items[list->count - 1]));
    };
    empty(gFloorModels);
    empty(gPanelModels);
    empty(gWallModels);
    empty(gSceneModels);
    ShutdownModelManager();
    delete gScene;
    gScene = nullptr;
    RwlDestroyScene(gWorldScene);
    gWorldScene = nullptr;
    InitModelManager();
    gModelScene = nullptr;
    RwlCloseLibrary();
    SetDeviceFormat(16, 6);
}

void ViewSceneTest::TearDown() {
    TearDownScene();
    gRootDirectory = savedRoot;
    gCdRomDirectory = savedCdRom;
}

ViewCamera* ViewSceneTest::MakeView(int width, int height, const Vec3& eye, const Vec3& at) {
    // Pointers from an earlier call dangle after this, since the fixture owns a single view.
    delete view;
    view = new ViewCamera(gScene, width, height, nullptr, nullptr);
    view->SetViewSize(width, height, 60.0f);
    RwlSetCameraPosition(view->camera, eye.x, eye.y, eye.z);
    RwlSetCameraLookUp(view->camera, 0, 0, 1);
    RwlPointCameraAt(view->camera, at.x, at.y, at.z);
    RwlSetCameraBackgroundColour(view->camera, 0.0f, 0.0f, 1.0f);
    gActiveView = view;
    return view;
}

port::image::RgbImage ViewSceneTest::RenderFrame() {
    if (!view) return {};
    view->Render(3, nullptr);
    return ReadCamera(view->camera);
}

port::image::RgbImage ViewSceneTest::ReadCamera(RwlCamera* camera) {
    port::image::RgbImage image;
    RwlRaster* raster = RwlGetCameraRaster(camera);
    int x = 0, y = 0, w = 0, h = 0;
    RwlGetCameraViewport(camera, &x, &y, &w, &h);
    auto* pixels = static_cast<const uint8_t*>(RwlGetRasterPixels(raster));
    if (!pixels) return image;
    image.width = w;
    image.height = h;
    image.rgb.resize(std::size_t(w) * std::size_t(h) * 3);
    const int stride = RwlGetRasterStride(raster);
    RwlPaletteEntry palette[256];
    const bool paletted = RwlGetRasterDepth(raster) == 8;
    // Filled for 8-bit rasters only, the one case that reads it.
    if (paletted) RwlGetPaletteEntries(0, 256, palette);
    // Five green bits mean 5-5-5 pixels; otherwise they are read as 5-6-5, with red one bit
    // higher.
    const bool is555 = GetDeviceGreenBits() == 5;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            uint8_t* out = &image.rgb[(std::size_t(j) * std::size_t(w) + std::size_t(i)) * 3];
            // The viewport may start inside the raster, so x and y shift the source while the
            // output starts at 0.
            const uint8_t* row = pixels + std::size_t(y + j) * std::size_t(stride);
            if (paletted) {
                const RwlPaletteEntry& e = palette[row[x + i]];
                out[0] = e.red, out[1] = e.green, out[2] = e.blue;
            } else {
                // Two bytes per pixel, low byte first: 0x1F then 0x7C gives 0x7C1F.
                uint16_t p = uint16_t(row[(x + i) * 2] | (row[(x + i) * 2 + 1] << 8));
                int r = is555 ? (p >> 10) & 31 : (p >> 11) & 31;
                int g = is555 ? (p >> 5) & 31 : (p >> 5) & 63;
                int b = p & 31;
                // Stretches 0..31 to 0..255, rounding down: 31 gives 255 and 16 gives 131.
                out[0] = uint8_t(r * 255 / 31);
                out[1] = uint8_t(g * 255 / (is555 ? 31 : 63));
                out[2] = uint8_t(b * 255 / 31);
            }
        }
    RwlReleaseRasterPixels(raster);
    return image;
}
