// A match scene for the view tests: the generated models, textures and skies in a private
// data tree, the model manager over the match scene, an arena floor, and a view camera
// rendering off the screen at 8 or 16 bits; frames are read back as RGB pictures.
#pragma once

#include "front/models/modelCache.h"
#include "front/models/modelInstance.h"
#include "front/view/viewCamera.h"
#include "port/image/pngFile.h"

#include <gtest/gtest.h>

#include <string>

class ViewSceneTest : public ::testing::Test {
protected:
    void SetUp() override { Build(16); }
    void TearDown() override;

    // Everything for a display depth (8 or 16); a second call starts over.
    void Build(int depth);
    void TearDownScene();
    // A view camera of the size (made current as gActiveView), looking from eye to at.
    ViewCamera* MakeView(int width, int height, const Vec3& eye, const Vec3& at);
    // Renders the active view (clear and scene) and reads its picture back.
    port::image::RgbImage RenderFrame();
    // The raster of a camera as RGB (8-bit through the device palette).
    static port::image::RgbImage ReadCamera(port::rwl::RwlCamera* camera);

    std::string root;
    std::string savedRoot, savedCdRom;
    int depth = 16;
    ViewCamera* view = nullptr;
};
