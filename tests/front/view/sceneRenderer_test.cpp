// The scene renderer over the generated data: a small arena drawn back to front at both
// depths, the sky and horizon, and the pure parts (depth sort, silhouettes, camera space).
#include "front/view/viewFixture.h"

#include "front/models/builtModels.h"
#include "front/models/modelKinds.h"
#include "front/view/chaseCamera.h"
#include "front/view/gameView.h"
#include "front/view/observationCamera.h"
#include "front/view/sceneRenderer.h"
#include "match/gameSystems.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/ptrArray.h"
#include "platform/core/settings.h"
#include "port/win32/messageBox.h"
#include "support/golden.h"

#include <cstdlib>

namespace {

// A little arena seen from the first cycle's chase camera: the floor, a wall with a
// billboard, a fence, a painted line, a pylon, a bomb and two cycles with their launchers,
// riders and shadows. Returns the first cycle's rocket position.
Vec3 BuildArena() {
    ModelInstance* floor = CreateModelInstance(gModelScene, 19, 0);
    EXPECT_NE(floor, nullptr);
    BuildWallModel(0, 470, 540, 0, 530, 540, 6);
    BuildWallModel(105, 440, 560, 0, 470, 540, 6);
    BuildWallModel(1, 530, 540, 0, 560, 520, 4);
    BuildWallModel(4, 480, 515, 0, 520, 515, 0.5f);
    const struct {
        int32_t kind;
        Vec3 at;
    } props[] = {{101, {516, 530, 0}},
                 {57, {497, 514, 0}},
                 {109, {516, 530, 0}},
                 {114, {488, 524, 0}},
                 {123, {505, 533, 0}}};
    for (const auto& p : props) {
        ModelInstance* m = CreateModelInstance(gModelScene, p.kind, 0);
        EXPECT_NE(m, nullptr) << p.kind;
        if (m) m->position = p.at;
    }
    const Vec3 cycles[2] = {{500, 505, 0.45f}, {506, 513, 0.45f}};
    for (int i = 0; i < 2; ++i) {
        ModelInstance* cycle = CreateModelInstance(gModelScene, 5, i * 3 + 1);
        EXPECT_NE(cycle, nullptr);
        if (!cycle) continue;
        cycle->position = cycles[i];
        cycle->angles.z = -10.0f + 35.0f * float(i);
        cycle->AttachChild(CreateModelInstance(gModelScene, 6, i * 3 + 1));
        cycle->AttachChild(CreateModelInstance(gModelScene, 7, i * 3 + 1));
        ModelInstance* rider = CreateModelInstance(gModelScene, 4, i * 2);
        rider->position = {cycles[i].x, cycles[i].y, cycles[i].z + 0.1f};
        rider->angles.z = cycle->angles.z;
        ModelInstance* shadow = CreateModelInstance(gModelScene, 15, i * 3 + 1);
        shadow->position = {cycles[i].x, cycles[i].y, 0.02f};
        shadow->angles.z = cycle->angles.z;
    }
    return cycles[0];
}

// A rider on a rocket at the position, for the cameras to follow. Made while no model scene
// is set, so that only the arena's own models are drawn.
struct Followed {
    explicit Followed(const Vec3& at) {
        Scene3D* models = gModelScene;
        gModelScene = nullptr;
        rider = new Rider(0, at, 0.0f, 0);
        rocket = new Rocket(0, nullptr);
        gModelScene = models;
        rider->PlaceOnRocket(rocket);
        rider->state = 0;
        rocket->position = at;
        rider->position = at;
    }
    ~Followed() {
        rider->PlaceOnRocket(nullptr);
        delete rider;
        delete rocket;
    }
    Rider* rider;
    Rocket* rocket;
};

} // namespace

TEST_F(ViewSceneTest, ChaseAndObservationFramesAtBothDepths) {
    for (int d : {16, 8}) {
        Build(d);
        Followed followed(BuildArena());
        MakeView(320, 200, {0, 0, 0}, {0, 1, 0});
        ChaseCamera chase;
        chase.BindViewCamera(view);
        chase.SetTarget(followed.rider);
        for (int tick = 0; tick < 90; ++tick) chase.Update(0);
        chase.SetupView();
        EXPECT_TRUE(
            testsupport::MatchesGolden(RenderFrame(), "view/chase" + std::to_string(d) + ".png"));
        ObservationCamera observer(&chase);
        ModelInstance* viewed = static_cast<ModelInstance*>(gSceneModels->items[5]);
        observer.viewedRiderModel = viewed;
        observer.snapFlag = 1;
        observer.eye = {512, 498, 4};
        for (int tick = 0; tick < 90; ++tick) observer.Update(0x10);
        observer.SetupView();
        EXPECT_TRUE(testsupport::MatchesGolden(RenderFrame(),
                                               "view/observation" + std::to_string(d) + ".png"));
    }
}

TEST_F(ViewSceneTest, ACroppedHalfResolutionFrame) {
    Followed followed(BuildArena());
    MakeView(640, 395, {0, 0, 0}, {0, 1, 0});
    gRenderResolution = 1;
    // Preset 2 of a 640 x 395 view at half resolution renders 223 x 138.
    view->SetViewSize(223, 138, 60.0f);
    ChaseCamera chase;
    chase.BindViewCamera(view);
    chase.SetTarget(followed.rider);
    for (int tick = 0; tick < 90; ++tick) chase.Update(0);
    chase.SetupView();
    EXPECT_TRUE(testsupport::MatchesGolden(RenderFrame(), "view/cropped-half.png"));
    gRenderResolution = 0;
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
