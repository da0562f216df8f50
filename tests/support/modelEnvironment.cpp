/*
 * Gives a test program one model manager and one scene for all its tests, through a GoogleTest
 * environment: GoogleTest runs SetUp before the first test and TearDown after the last.
 */
#include "support/modelEnvironment.h"

#include "front/models/modelCache.h"
#include "platform/core/ptrArray.h"
#include "platform/display/scene3D.h"
#include "port/rwl/rwl.h"
#include "support/viewTree.h"
#include "world/frontServices.h"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

class ModelEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string& tree = ViewDataTree(false);
        port::rwl::RwlAddSearchPath((tree + "/data/models").c_str(), port::rwl::kRwlSearchReplace);
        port::rwl::RwlAddSearchPath((tree + "/data/textures").c_str(), port::rwl::kRwlSearchAppend);
        scene_ = new Scene3D;
        InitModelManager();
        gModelScene = scene_;
    }
    void TearDown() override {
        ShutdownModelManager();
        delete scene_;
        scene_ = nullptr;
        InitModelManager();
    }

private:
    Scene3D* scene_ = nullptr;
};

} // namespace

int ListedModelCount() {
    int count = 0;
    for (const PtrArray* list : {gFloorModels, gPanelModels, gWallModels, gSceneModels}) {
        // A list pointer may be null, which counts as no instances.
        if (list) count += list->count;
    }
    return count;
}

// GoogleTest takes over the environment and deletes it. The constant true gives a static
// initializer a value to store.
bool RegisterModelEnvironment() {
    ::testing::AddGlobalTestEnvironment(new ModelEnvironment);
    return true;
}

} // namespace testsupport
