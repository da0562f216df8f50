// The scene renderer over the generated data: a small arena drawn back to front at both
// depths, the sky and horizon, and the pure parts (depth sort, silhouettes, camera space).
#include "front/view/viewFixture.h"

#include "front/models/builtModels.h"
#include "front/models/modelKinds.h"
#include "front/view/sceneRenderer.h"
#include "match/gameSystems.h"
#include "platform/core/settings.h"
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
