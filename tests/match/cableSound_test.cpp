// The sound of a bomb dragged on a cable.
#include "front/sounder.h"
#include "match/cableFixture.h"
#include "platform/core/settings.h"
#include "platform/sound/devAudio.h"
#include "port/fourCharTag.h"
#include "support/heardSample.h"
#include "support/savedGlobals.h"

namespace {

using testsupport::HeardSample;

using CableSoundTest = CableTest;

// A taut line pulling a bomb at its far end sounds entry 7 at the bomb once more than 120
// force passes have gone by since the last time, when the ends part faster than 15 units a
// second over the ground, and only with the extra sounds on.
TEST_F(CableSoundTest, ABombDraggedFastSoundsAtMostOnceInEveryHundredAndTwentyPasses) {
    HeardSample heard;
    const testsupport::HeardEntry drag(7, &heard);
    testsupport::SavedGlobals globals(gExtraSounds);
    const struct {
        const char* what;
        Vec3 speed; // of end A
        uint32_t farTag;
        int32_t extraSounds;
        int passes;
        int plays;
    } cases[] = {
        {"fast, 121 passes", {16.0f, 0.0f, 0.0f}, FourCharTag("bomb"), 1, 121, 1},
        {"fast, 120 passes", {16.0f, 0.0f, 0.0f}, FourCharTag("bomb"), 1, 120, 0},
        {"fast, twice over", {0.0f, -16.0f, 0.0f}, FourCharTag("bomb"), 1, 242, 2},
        {"fast, once and a bit", {16.0f, 0.0f, 0.0f}, FourCharTag("bomb"), 1, 241, 1},
        {"exactly 15", {9.0f, 12.0f, 0.0f}, FourCharTag("bomb"), 1, 121, 0},
        {"only upwards", {0.0f, 0.0f, 40.0f}, FourCharTag("bomb"), 1, 121, 0},
        {"no extra sounds", {16.0f, 0.0f, 0.0f}, FourCharTag("bomb"), 0, 121, 0},
        {"not a bomb", {16.0f, 0.0f, 0.0f}, FourCharTag("debr"), 1, 121, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        heard.plays = 0;
        heard.playedAt = nullptr;
        gExtraSounds = c.extraSounds;
        RigidBody* puller = MakeBody(Vec3{110.0f, 100.0f, 1.0f}, 20.0f);
        RigidBody* far = MakeBody(Vec3{100.0f, 100.0f, 1.0f}, 5.0f);
        far->tag = c.farTag;
        Cable* cable = Cable::Create(kCablePlain, nullptr, EndAt(puller, puller->position),
                                     EndAt(far, far->position));
        cable->SetLength(5.0f);
        cable->endA.worldVelocity = c.speed;
        for (int i = 0; i < c.passes; ++i) cable->ApplyForces(i & 1);
        EXPECT_EQ(cable->taut, 1);
        EXPECT_EQ(heard.plays, c.plays);
        if (c.plays) {
            EXPECT_EQ(heard.playedAt, static_cast<ListNode*>(far));
        }
        cable->Remove();
        PurgeKilledObjects();
    }
}

} // namespace
