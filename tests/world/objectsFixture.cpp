/*
 * Puts the world into a known state before each arena-object test and empties it afterwards.
 * Set-up runs the base fixture first, then sets the match globals and notes how many models are
 * listed for drawing. Tear-down deletes in a fixed order and compares that count last, once
 * everything holding a model should be gone.
 */
#include "world/objectsFixture.h"

#include "platform/network/netSession.h"
#include "support/modelEnvironment.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/debris.h"
#include "world/explosion.h"
#include "world/frameLoop.h"
#include "world/gate.h"
#include "world/goal.h"
#include "world/level.h"
#include "world/matchServices.h"
#include "world/pillar.h"

namespace {
// The loop ends only because deleting a node also takes it off the list, which moves head on.
void DeleteAll(IntrusiveList<ListNode>& list) {
    while (ListNode* node = list.head) delete node;
}
} // namespace

void ObjectsTest::SetUp() {
    WorldTest::SetUp();
    gGameMode = 2;
    gPlayStarted = 0;
    gTickCount = 1;
    gCircuitIndex = 1;
    gTraining = 0;
    listedModels = testsupport::ListedModelCount();
}

void ObjectsTest::TearDown() {
    PurgeKilledObjects();
    // Cables first (a gate's or a flail's), as a level unload does: they hold models too.
    DeleteHooksAndCables();
    for (IntrusiveList<ListNode>* list :
         {&gPillars, &gBombs, &gDispensers, &gGoals, &gGates, &gExplosions, &gDebris}) {
        DeleteAll(*list);
    }
    gGameMode = 0;
    gPlayStarted = 0;
    gTeamPlay = 0;
    gLocalPlayerIndex = -1;
    WorldTest::TearDown();
    EXPECT_EQ(testsupport::ListedModelCount(), listedModels) << "models left on the draw lists";
}

void ObjectsTest::Ticks(int n) {
    for (int i = 0; i < n; ++i) StepWorld(1);
}
