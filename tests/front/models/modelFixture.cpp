/*
 * Gives each model test a world of its own: a temporary data tree, the global directories pointed
 * at it, the 3D library open on its folders, and a scene for the model manager. Tests then write
 * generated files into the tree, before the call that is to load them. TearDown removes the
 * instances first, then the manager, scene and library, and last puts the globals back.
 */
#include "front/models/modelFixture.h"

#include "platform/core/devFile.h"
#include "platform/core/ptrArray.h"
#include "platform/core/settings.h"
#include "platform/display/scene3D.h"
#include "port/rwl/rwl.h"
#include "port/win32/messageBox.h"
#include "support/golden.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

using namespace port::rwl;

void ModelTest::SetUp() {
    root = testsupport::MakeTempDir("models");
    for (const char* dir : {"data/models/binary8", "data/models/binary16", "data/textures/binary8",
                            "data/textures/binary16", "data/rasters"})
        std::filesystem::create_directories(std::filesystem::path(root) / dir);
    savedRoot = gRootDirectory;
    savedCdRom = gCdRomDirectory;
    gRootDirectory = gCdRomDirectory = root;
    saved.Add(gInstallationType);
    saved.Add(gModelDetail);
    saved.Add(gDisplayRealism);
    saved.Add(gUseBinaryModels);
    gInstallationType = 0;
    SetDeviceFormat(16, 6);
    RwlOpenLibrary("MSWindows", 0);
    RwlAddSearchPath((root + "/data/models").c_str(), kRwlSearchReplace);
    // The call above replaced the whole search path, so this one must append or the models folder
    // would drop out.
    RwlAddSearchPath((root + "/data/textures").c_str(), kRwlSearchAppend);
    gModelDetail = 2;
    scene = new Scene3D;
    InitModelManager();
    gModelScene = scene;
    port::win32::ResetShownBoxes();
}

void ModelTest::TearDown() {
    // Deleting an instance takes it off its draw list, which is what ends this loop. A list may
    // still be null.
    for (PtrArray* list : {gFloorModels, gPanelModels, gWallModels, gSceneModels})
        while (list && list->count > 0)
            delete static_cast<ModelInstance*>(list->items[list->count - 1]);
    ShutdownModelManager();
    delete scene;
    InitModelManager();
    gModelScene = nullptr;
    gUseBinaryModels = 0;
    RwlCloseLibrary();
    gRootDirectory = savedRoot;
    gCdRomDirectory = savedCdRom;
    saved.Restore();
    port::win32::ResetShownBoxes();
}

ModelDesc ModelTest::Triangles(int n) {
    ModelDesc m;
    for (int i = 0; i < n; ++i) {
        float x = float(i);
        // Triangles share no vertices, so base is 3 * i: triangle 2 uses vertices 6, 7 and 8.
        int base = int(m.root.vertices.size());
        m.root.vertices.push_back({x, 0, 0, 0, 0});
        m.root.vertices.push_back({x + 1, 0, 0, 0, 0});
        m.root.vertices.push_back({x, 1, 0, 0, 0});
        m.root.polygons.push_back({3, {base, base + 1, base + 2, 0}, -1, 1.0f});
    }
    return m;
}

void ModelTest::WriteText(const std::string& name, int triangles) {
    std::string error;
    // A failed assertion leaves only this helper; the calling test runs on.
    ASSERT_TRUE(WriteTextModel(root + "/data/models/" + name, Triangles(triangles), &error))
        << error;
}

void ModelTest::WriteBinary(const std::string& dir, const std::string& name, int triangles,
                            bool withClump) {
    // "BNormlH.rwx" is written as "bnormlh.rwb".
    std::string base = name.substr(0, name.find('.'));
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    std::vector<Chunk> chunks;
    // Without a clump the file is still well formed, but holds only a one-pixel raster.
    if (withClump)
        chunks.push_back({kRwlChunkClump, EncodeModel(Triangles(triangles))});
    else
        chunks.push_back({kRwlChunkRaster, EncodeRaster(Image{1, 1, true, {{1, 2, 3}}, {0}})});
    std::string error;
    ASSERT_TRUE(WriteChunkFile(root + "/data/models/" + dir + "/" + base + ".rwb", chunks, &error))
        << error;
}

void ModelTest::WriteTexture(const std::string& name) {
    Image image{8, 8, true, {{200, 40, 40}, {255, 255, 255}}, std::vector<uint8_t>(64, 0)};
    for (int i = 0; i < 64; i += 3) image.pixels[std::size_t(i)] = 1;
    std::string error;
    for (const char* dir : {"/data/rasters/", "/data/textures/"})
        ASSERT_TRUE(WriteBmp(root + dir + name + ".bmp", image, &error)) << error;
}
