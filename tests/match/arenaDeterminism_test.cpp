// A generated war level with every arena object (pop walls, coat booth, spools, flails,
// bombs and dispensers, computer riders on cycles) run through the frame loop: the same run
// twice gives the same bits, and the effects made only near the viewed rider (explosion
// steps, wreckage, smoke, dust) never change the simulation.
#include "match/cable.h"
#include "match/particlePool.h"
#include "match/playState.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "platform/network/netSession.h"
#include "port/win32/messageBox.h"
#include "sampleLevelFixture.h"
#include "support/viewTree.h"
#include "world/bomb.h"
#include "world/debris.h"
#include "world/explosion.h"
#include "world/flail.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/painter.h"
#include "world/popwall.h"
#include "world/smoke.h"
#include "world/spool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Visits nodes in list order. The cast is unchecked, so T must be the type the list really holds,
// and the next link is read after the visit, so a visit must not unlink or free its node.
template <class T, class F> void ForEach(const IntrusiveList<ListNode>& list, F visit) {
    for (ListNode* node = list.head; node; node = node->next) visit(static_cast<T*>(node));
}

// What one run left behind.
struct RunResult {
    uint64_t simulation = 0; // riders, cycles, bombs, cables, flails, pop walls, booths
    uint64_t effects = 0;    // explosions, debris, smoke, particles
    // The three Seen counts add up the list length after every step, so they weigh lifetime as
    // well as number: one explosion alive through five steps counts five.
    int32_t explosionsSeen = 0;
    int32_t debrisSeen = 0;
    int32_t puffsSeen = 0;
    int32_t weightsThrown = 0;
    int32_t wallSteps = 0;
    int32_t riders = 0;
    int32_t internalErrors = 0;
};

// The generated single-player war level with the most computer riders among those that
// hold every arena object.
const mkdata::SampleLevel* LevelWithEveryArenaObject() {
    // Stays null when no level qualifies, which SetUp turns into a failed assertion.
    const mkdata::SampleLevel* best = nullptr;
    int bestRiders = 0;
    for (const mkdata::SampleLevel& level : mkdata::SampleLevels()) {
        if (level.plan.mode != mkdata::LevelMode::kWar || level.plan.network) continue;
        // Reset for each level, so the five kinds must all occur within the same level. The loop
        // below only ever sets them, so repeated records of a kind change nothing.
        bool flail = false, booth = false, spool = false, wall = false, bomb = false;
        int riders = 0;
        for (const LevelRecord& record : level.file.records) {
            flail |= std::holds_alternative<FlailRecord>(record);
            booth |= std::holds_alternative<PainterRecord>(record);
            spool |= std::holds_alternative<SpoolRecord>(record);
            wall |= std::holds_alternative<PopWallRecord>(record);
            bomb |= std::holds_alternative<BombRecord>(record);
            const auto* marker = std::get_if<MarkerRecord>(&record);
            riders += marker && marker->kind == 0 && marker->riderType >= 0 ? 1 : 0;
        }
        // The strict comparison keeps the first of several levels with equal rider counts, and as
        // bestRiders starts at 0 a level without computer riders is never chosen.
        if (flail && booth && spool && wall && bomb && riders > bestRiders) {
            best = &level;
            bestRiders = riders;
        }
    }
    return best;
}

// SetUp picks and writes one level for the test; each call of Run then loads it, steps it, digests
// what is left and unloads it, so a test can compare runs made in the same process.
class ArenaDeterminism : public SampleLevelFixture {
protected:
    void SetUp() override {
        SampleLevelFixture::SetUp();
        ASSERT_TRUE(testsupport::LinkViewData(root));
        gExtraScenery = 1;
        // Saved before being overwritten, since these counts are globals that outlive the test;
        // TearDown puts them back.
        savedFrames[0] = gExplosionFrameCounts[0];
        savedFrames[1] = gExplosionFrameCounts[1];
        gExplosionFrameCounts[0] = 8;
        gExplosionFrameCounts[1] = 8;
        sample = LevelWithEveryArenaObject();
        ASSERT_NE(sample, nullptr);
        WriteLevel(*sample);
    }
    void TearDown() override {
        // Run unloads its own level, so this acts only when one is still loaded at the end of the
        // test.
        if (gLevelLoaded) UnloadLevel(0);
        gExtraScenery = 0;
        gExplosionFrameCounts[0] = savedFrames[0];
        gExplosionFrameCounts[1] = savedFrames[1];
        SampleLevelFixture::TearDown();
    }

    // Loads the level, follows the viewed-th rider with the main camera and runs the ticks.
    RunResult Run(int viewed, int32_t ticks) {
        RunResult result;
        gGameMode = kModeWar;
        // Set again on every run, before the load, so that each run starts from the same seed
        // whatever random numbers the previous one drew.
        gRandomSeed = 12345;
        // Taken before the load, so that the error count at the end covers loading as well as
        // stepping, but not earlier runs.
        const int32_t boxesBefore = port::win32::ShownBoxCount();
        // As the play state does: the clock starts again before the level loads and after.
        ResetSimulationClock();
        // The plan counts circuits from 0 and the loader from 1: index 0 loads circuit 1.
        LoadLevel(0, kModeWar, sample->plan.circuitIndex + 1, sample->plan.levelNumber, 0, 0);
        ResetSimulationClock();
        if (!gChaseCamera) gChaseCamera = new ChaseCamera;
        int index = 0;
        ForEach<Rider>(gRiders, [&](Rider* rider) {
            // The index advances for every rider, matched or not, so it ends as the rider count. A
            // viewed index outside the list would set no target.
            if (index++ == viewed) gChaseCamera->SetTarget(rider);
        });
        result.riders = index;
        gPlayStarted = 1;
        int32_t wallSteps = 0;
        // Each pass advances two ticks, so 3000 ticks make 1500 calls of StepWorld.
        for (int32_t tick = 0; tick < ticks; tick += 2) {
            // Walls and flails are sampled before the step, the effects after it.
            ForEach<PopWall>(gPopWalls, [&](PopWall* wall) { wallSteps += wall->step; });
            ForEach<Flail>(gFlails, [&](Flail* flail) {
                // Counts samples, not throws: a flail adds one on each pass for which its mode is
                // negative, its rate is within 1 of the top and its lowest flag bit is set.
                if (flail->spinMode < 0.0f && flail->spinRate >= Flail::kTopRate - 1.0f)
                    result.weightsThrown += flail->flags & 1;
            });
            StepWorld(2);
            result.explosionsSeen += ListCount(gExplosions);
            result.debrisSeen += ListCount(gDebris);
            result.puffsSeen += ListCount(gSmokePuffs);
        }
        result.wallSteps = wallSteps;

        // Both digests must be taken before UnloadLevel, while the lists still hold the level's
        // objects.
        SimulationDigest simulation;
        ForEach<Rider>(gRiders, [&](Rider* rider) {
            simulation.Add(rider);
            simulation.Add(rider->state);
        });
        ForEach<Rocket>(gRockets, [&](Rocket* rocket) { simulation.Add(rocket); });
        ForEach<Bomb>(gBombs, [&](Bomb* bomb) {
            simulation.Add(bomb);
            simulation.Add(bomb->kind);
            simulation.Add(bomb->armed);
            simulation.Add(bomb->fuseDeadline);
        });
        simulation.Add(ListCount(gCables));
        ForEach<Flail>(gFlails, [&](Flail* flail) {
            simulation.Add(flail->spinAngle);
            simulation.Add(flail->spinRate);
            simulation.Add(flail->nextChange);
            // Only whether the arm has a cable is added; the pointer itself could differ between
            // two identical runs.
            for (const Flail::Arm& arm : flail->arms) simulation.Add(arm.cable ? 1 : 0);
        });
        ForEach<PopWall>(gPopWalls, [&](PopWall* wall) {
            simulation.Add(wall->fraction);
            simulation.Add(wall->step);
            simulation.Add(wall->state);
            simulation.Add(wall->deadline);
        });
        ForEach<Painter>(gPainters, [&](Painter* booth) {
            simulation.Add(booth->spraying);
            simulation.Add(booth->nextSwitch);
            simulation.Add(booth->coat);
        });
        ForEach<Spool>(gSpools, [&](Spool* spool) { simulation.Add(spool->position); });
        result.simulation = simulation.value;

        SimulationDigest effects;
        ForEach<Explosion>(gExplosions, [&](Explosion* explosion) {
            effects.Add(explosion->position);
            effects.Add(explosion->frame);
        });
        ForEach<Debris>(gDebris, [&](Debris* piece) { effects.Add(piece); });
        ForEach<Smoke>(gSmokePuffs, [&](Smoke* puff) {
            effects.Add(puff->position);
            effects.Add(puff->opacity);
        });
        // These pools hang on the rockets but belong in this digest: in the simulation digest they
        // could make runs with different viewed riders disagree.
        ForEach<Rocket>(gRockets, [&](Rocket* rocket) {
            effects.Add(rocket->dustPool);
            effects.Add(rocket->coatSprayPool);
        });
        ForEach<Rider>(gRiders, [&](Rider* rider) { effects.Add(rider->particles); });
        // The running totals let effects that ended before the last step still count in the
        // digest.
        effects.Add(uint32_t(result.explosionsSeen));
        effects.Add(uint32_t(result.debrisSeen));
        effects.Add(uint32_t(result.puffsSeen));
        result.effects = effects.value;

        result.internalErrors = InternalErrorsSince(boxesBefore);
        gPlayStarted = 0;
        UnloadLevel(0);
        return result;
    }

    static int32_t ListCount(const IntrusiveList<ListNode>& list) {
        int32_t n = 0;
        for (ListNode* node = list.head; node; node = node->next) ++n;
        return n;
    }

    const mkdata::SampleLevel* sample = nullptr;
    int32_t savedFrames[2] = {};
};

} // namespace

TEST_F(ArenaDeterminism, ThreeThousandTicksTwiceGiveTheSameBits) {
    const RunResult first = Run(0, 3000);
    EXPECT_GE(first.riders, 4);
    // The run exercised the arena: walls moved, weights flew, things blew up and smoked.
    EXPECT_GT(first.wallSteps, 0);
    EXPECT_GT(first.weightsThrown, 0);
    EXPECT_GT(first.explosionsSeen, 0);
    EXPECT_EQ(first.internalErrors, 0);

    // Running again in the same process also shows up state the first run left behind. With the
    // same rider viewed, the effects must match too.
    const RunResult second = Run(0, 3000);
    EXPECT_EQ(second.simulation, first.simulation);
    EXPECT_EQ(second.effects, first.effects);
    EXPECT_EQ(second.internalErrors, 0);
}

TEST_F(ArenaDeterminism, TheViewedRiderChangesTheEffectsButNotTheSimulation) {
    const RunResult near = Run(0, 1500);
    // Fatal because the next run's index comes from this count: four riders give indexes 0 and 3,
    // while none would give -1 and no camera target.
    ASSERT_GE(near.riders, 4);
    const RunResult far = Run(near.riders - 1, 1500);
    // Without this difference the equality below would prove little, as both views might have
    // produced the same effects.
    EXPECT_NE(far.effects, near.effects) << "the effects around the two viewed riders differ";
    EXPECT_EQ(far.simulation, near.simulation);
    EXPECT_EQ(far.internalErrors, 0);
}
