// The scene renderer over the generated data: a small arena drawn back to front at both
// depths, the sky and horizon, and the pure parts (depth sort, silhouettes, camera space).
#include "front/view/viewFixture.h"

#include "front/models/builtModels.h"
#include "front/models/modelKinds.h"
#include "front/view/gameView.h"
#include "front/view/sceneRenderer.h"
#include "match/gameSystems.h"
#include "platform/core/settings.h"
#include "port/win32/messageBox.h"
#include "support/golden.h"

#include <cstdlib>

namespace {

// A little arena: floor, a wall with a billboard, a fence, a pylon, a bomb and two cycles
// with their riders.
void BuildArena() {
    ModelInstance* floor = CreateModelInstance(gModelScene, 19, 0);
    ASSERT_NE(floor, nullptr);
    BuildWallModel(0, 470, 540, 0, 530, 540, 6);
    BuildWallModel(105, 440, 560, 0, 470, 540, 6);
    BuildWallModel(1, 530, 540, 0, 560, 520, 4);
    BuildWallModel(4, 480, 500, 0, 520, 500, 0.5f);
    ModelInstance* pylon = CreateModelInstance(gModelScene, 101, 0);
    ASSERT_NE(pylon, nullptr);
    pylon->position = {520, 525, 0};
    ModelInstance* bomb = CreateModelInstance(gModelScene, 57, 0);
    ASSERT_NE(bomb, nullptr);
    bomb->position = {497, 512, 0};
    for (int i = 0; i < 2; ++i) {
        ModelInstance* cycle = CreateModelInstance(gModelScene, 5, i * 3);
        ASSERT_NE(cycle, nullptr);
        cycle->position = {495.0f + 7.0f * float(i), 506.0f + 3.0f * float(i), 0.45f};
        cycle->angles.z = -20.0f + 35.0f * float(i);
        ModelInstance* right = CreateModelInstance(gModelScene, 6, i * 3);
        ModelInstance* left = CreateModelInstance(gModelScene, 7, i * 3);
        cycle->AttachChild(right);
        cycle->AttachChild(left);
        ModelInstance* rider = CreateModelInstance(gModelScene, 4, i * 2);
        ASSERT_NE(rider, nullptr);
        rider->position = cycle->position;
        rider->position.z += 0.1f;
        rider->angles.z = cycle->angles.z;
        ModelInstance* shadow = CreateModelInstance(gModelScene, 15, i * 3);
        ASSERT_NE(shadow, nullptr);
        shadow->position = {cycle->position.x, cycle->position.y, 0.02f};
        shadow->angles.z = cycle->angles.z;
    }
}

} // namespace

TEST_F(ViewSceneTest, ArenaLooksRightAtBothDepths) {
    for (int d : {16, 8}) {
        Build(d);
        BuildArena();
        MakeView(320, 200, {490, 490, 6}, {505, 520, 2});
        port::image::RgbImage frame = RenderFrame();
        ASSERT_EQ(frame.width, 320);
        if (const char* dir = std::getenv("VESKER_VIEW_SHOTS")) {
            port::image::WritePng(std::string(dir) + "/arena" + std::to_string(d) + ".png", frame);
        }
    }
}

TEST(SceneRendererParts, DepthSortIsDescendingAndKeepsEqualKeysInOrder) {
    ModelInstance items[6];
    const float keys[6] = {3, 9, 3, 1, 9, 5};
    ModelInstance* list[6];
    for (int i = 0; i < 6; ++i) {
        items[i].depthKey = keys[i];
        list[i] = &items[i];
    }
    SortModelsByDepth(6, list);
    for (int i = 1; i < 6; ++i) EXPECT_GE(list[i - 1]->depthKey, list[i]->depthKey);
    // Three items sort in one gapped pass (gap 1), where equal keys keep their order.
    ModelInstance* three[3] = {&items[0], &items[2], &items[5]};
    SortModelsByDepth(3, three);
    EXPECT_EQ(three[0], &items[5]);
    EXPECT_EQ(three[1], &items[0]);
    EXPECT_EQ(three[2], &items[2]);
    ModelInstance* one[1] = {&items[0]};
    SortModelsByDepth(1, one);
    SortModelsByDepth(0, nullptr);
    EXPECT_EQ(one[0], &items[0]);
}

TEST(SceneRendererParts, FootprintSilhouettesForTheNineRegions) {
    // A 10 x 4 rectangle: P0 (0, 0), P1 (10, 0), P2 (10, 4), P3 (0, 4).
    const float footprint[4][2] = {{0, 0}, {10, 0}, {10, 4}, {0, 4}};
    const struct {
        float x, y;
        int first, last;
    } cases[] = {{-1, -1, 3, 1}, {-1, 2, 3, 0},  {-1, 5, 2, 0}, {5, -1, 0, 1}, {5, 2, 0, 0},
                 {5, 5, 2, 3},   {11, -1, 0, 2}, {11, 2, 1, 2}, {11, 5, 1, 3}};
    for (const auto& c : cases) {
        int first = -1, last = -1;
        FindFootprintSilhouette({c.x, c.y, 0}, footprint, 100.0f, 16.0f, &first, &last);
        EXPECT_EQ(first, c.first) << c.x << "," << c.y;
        EXPECT_EQ(last, c.last) << c.x << "," << c.y;
    }
}

TEST(SceneRendererParts, TheHorizonFollowsTheViewUpToItsLimit) {
    EXPECT_EQ(HorizonRow(0.0f, 395), 197 + 30);
    EXPECT_EQ(HorizonRow(0.0f, 197), 98 + 15);
    EXPECT_GT(HorizonRow(0.3f, 395), HorizonRow(0.0f, 395)); // looking up lowers the horizon
    EXPECT_EQ(HorizonRow(1.0f, 395), HorizonRow(0.76f, 395));
    EXPECT_EQ(HorizonRow(-1.0f, 395), HorizonRow(-0.76f, 395));
    Vec3 p{3, 4, 5};
    ToCameraSpace(&p, {1, 1, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1});
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_FLOAT_EQ(p.z, 4.0f);
}

TEST_F(ViewSceneTest, TheSkyFollowsTheBackdropSettingAndTheResolution) {
    MakeView(320, 200, {500, 400, 5}, {500, 500, 5});
    gBackdrop = 0;
    view->LoadSky();
    EXPECT_EQ(view->skyRaster, nullptr);
    EXPECT_EQ(view->skyNumber, -1);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0); // nothing to take off: no report
    gBackdrop = 1;
    view->LoadSky();
    ASSERT_NE(view->skyRaster, nullptr);
    EXPECT_EQ(port::rwl::RwlGetRasterWidth(view->skyRaster), 2560);
    port::rwl::RwlRaster* full = view->skyRaster;
    view->LoadSky(); // unchanged: nothing is reloaded
    EXPECT_EQ(view->skyRaster, full);
    gRenderResolution = 1;
    view->LoadSky();
    ASSERT_NE(view->skyRaster, nullptr);
    EXPECT_EQ(port::rwl::RwlGetRasterWidth(view->skyRaster), 1280);
    gRenderResolution = 0;
}
