/*
 * Checks how elapsed time becomes world ticks and what a tick does to the objects in the phase
 * lists. RunDueTicks turns the distance between the clock and gFrameClockBase into a number of
 * ticks, while StepWorld is given the number directly. ProbeObject writes down the calls it
 * receives, so the tests read order and counts from it after a step. The clock base, the tick
 * count and the control word are globals, so a test sets those it depends on before it steps.
 */
#include "world/frameLoop.h"

#include "front/screens/gameApp.h"
#include "platform/core/clock.h"
#include "platform/core/ptrArray.h"
#include "port/winmm/time.h"
#include "world/controller.h"
#include "world/matchServices.h"
#include "world/replayRecorder.h"
#include "world/worldFixture.h"

#include <initializer_list>
#include <memory>

namespace {

// Runs on a clock that moves when a test advances it, which makes the expected tick counts exact.
class FrameLoopTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        port::winmm::UseTestClock(true);
        port::winmm::SetTestClock(100000);
        gTickControlWord = 0;
        int32_t ignored;
        // A command left by an earlier test would otherwise be the first one that the posting test
        // reads.
        PumpScreenMessages(&ignored);
    }
    void TearDown() override {
        port::winmm::UseTestClock(false);
        // The controller test leaves this at 1.
        gPlayStarted = 0;
        WorldTest::TearDown();
    }
};

// The test passes it to no call, so construction alone has to make it known to the tick.
class RecordingController : public Controller {
public:
    void SetControlWord(uint32_t word) override { words.push_back(word); }
    std::vector<uint32_t> words;
};

} // namespace

TEST_F(FrameLoopTest, TicksDueFollowElapsedTime) {
    struct Case {
        uint32_t elapsed;
        int ticks;
        uint32_t baseMoves; // how far the base advances
    };
    // A tick takes 16 ms and the base advances by whole ticks, so the remainder counts towards the
    // next call: 40 ms gives 2 ticks, moves the base by 32 and leaves 8. At 255 ms the 15 ticks
    // use 240 and the remaining 15 ms are still kept.
    const Case cases[] = {{0, 0, 0}, {15, 0, 0}, {16, 1, 16}, {40, 2, 32}, {255, 15, 240}};
    for (const Case& c : cases) {
        uint32_t base = ElapsedMilliseconds();
        // Starting from the present drops the remainder of the case before.
        gFrameClockBase = base;
        port::winmm::AdvanceTestClock(c.elapsed);
        gTickCount = 0;
        EXPECT_EQ(RunDueTicks(), c.ticks) << c.elapsed << " ms";
        EXPECT_EQ(gFrameClockBase, base + c.baseMoves) << c.elapsed << " ms";
        EXPECT_EQ(gTickCount, c.ticks);
    }
}

// 300 ms hold 18 whole ticks, but one call runs no more than 15. The base then jumps to the
// present instead of moving by 240, so the other 60 ms are lost and the next call does not try to
// catch up.
TEST_F(FrameLoopTest, LongStallRunsFifteenTicksAndDropsTheBacklog) {
    gFrameClockBase = ElapsedMilliseconds();
    port::winmm::AdvanceTestClock(300);
    EXPECT_EQ(RunDueTicks(), 15);
    EXPECT_EQ(gFrameClockBase, ElapsedMilliseconds());
}

TEST_F(FrameLoopTest, FirstCallRunsFifteenTicksWhateverTheTime) {
    gFrameClockBase = 0;
    EXPECT_EQ(RunDueTicks(), 15);
    EXPECT_EQ(gFrameClockBase, ElapsedMilliseconds());
    EXPECT_EQ(gTickCount, 15);
}

TEST_F(FrameLoopTest, NoTickDueMeansNoModelPlacement) {
    ProbeObject probe;
    probe.SetPhaseFlags(0x200);
    gFrameClockBase = ElapsedMilliseconds();
    port::winmm::AdvanceTestClock(15);
    // The base stays put when nothing is due, so these 15 ms and the 1 ms below add up to one
    // tick.
    EXPECT_EQ(RunDueTicks(), 0);
    EXPECT_EQ(probe.Count("Place"), 0);
    port::winmm::AdvanceTestClock(1); // now a tick is due, and the frame places the model
    EXPECT_EQ(RunDueTicks(), 1);
    EXPECT_EQ(probe.Count("Place"), 1);
}

TEST_F(FrameLoopTest, PhasesRunInTableOrderAndModelsOncePerFrame) {
    ProbeObject probe;
    // Ten flag bits bring eleven different calls, so bits and calls do not pair off one to one.
    probe.SetPhaseFlags(0x3FF);
    StepWorld(2);
    const std::vector<std::string> tick = {"Update", "Forces1",     "Half",    "Forces0",
                                           "Full",   "Constraints", "Prepare", "Collide",
                                           "Finish", "Record"};
    std::vector<std::string> expected = tick;
    expected.insert(expected.end(), tick.begin(), tick.end());
    // Placement follows the last tick of the step, not each tick.
    expected.push_back("Place");
    EXPECT_EQ(probe.calls, expected);
}

TEST_F(FrameLoopTest, FlagsUpdateAndPlaceOnlyGetThoseTwoCalls) {
    ProbeObject probe;
    probe.SetPhaseFlags(0x201);
    StepWorld(3);
    EXPECT_EQ(probe.Count("Update"), 3);
    EXPECT_EQ(probe.Count("Place"), 1);
    EXPECT_EQ(probe.calls.size(), 4u);
}

// The word is compared as a whole: 0x100000 posts 18 and 0x200000 posts -10, but with another bit
// added, even the other one of these two, nothing is posted.
TEST_F(FrameLoopTest, MenuAndPauseBitsAloneAreTheOnlyWordsThatPost) {
    struct Case {
        uint32_t word;
        int posted; // 1 when a command is expected
        int32_t command;
    };
    const Case cases[] = {{0x100000, 1, 18},         {0x100001, 0, 0}, {0x200000, 1, -10},
                          {0x200000 | 0x4000, 0, 0}, {0x300000, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        gTickCount = 0;
        gTickControlWord = c.word;
        StepWorld(1);
        int32_t command = 0;
        // The pump returns 0 when it hands over a command and 1 when there was none.
        EXPECT_EQ(PumpScreenMessages(&command), c.posted ? 0 : 1) << std::hex << c.word;
        EXPECT_EQ(command, c.command) << std::hex << c.word;
    }
}

TEST_F(FrameLoopTest, ControllersGetTheWordOnEvenTicksOnceStarted) {
    RecordingController controller;
    ProbeObject probe;
    probe.SetPhaseFlags(0x1);
    gTickCount = 0;
    gTickControlWord = 0x40;
    gPlayStarted = 0;
    StepWorld(4);
    EXPECT_TRUE(controller.words.empty());
    EXPECT_EQ(probe.Count("Update"), 4);
    gPlayStarted = 1;
    StepWorld(4);
    // Four ticks in a row hold two even counts, so the word arrives twice.
    EXPECT_EQ(controller.words, (std::vector<uint32_t>{0x40, 0x40}));
}

TEST_F(FrameLoopTest, ReplayPlaybackDoesNotAdvanceTheTickCount) {
    ReplayRecorder recorder;
    recorder.playing = 1;
    ReplayRecorder* saved = gReplayRecorder;
    gReplayRecorder = &recorder;
    ProbeObject probe;
    probe.SetPhaseFlags(0x3FF);
    gTickCount = 7;
    gFrameClockBase = ElapsedMilliseconds();
    port::winmm::AdvanceTestClock(48);
    // 48 ms are three ticks and are reported as such, although playback leaves the count and the
    // probe alone.
    EXPECT_EQ(RunDueTicks(), 3);
    EXPECT_EQ(gTickCount, 7);
    EXPECT_TRUE(probe.calls.empty());
    // The recorder is a local, so the global must not point to it after the test.
    gReplayRecorder = saved;
}

// Kill leaves the object alive until the tick ends, and the tick then deletes it. The object
// therefore comes from new, the test must not delete it, and the flag it reports to lies outside
// it.
TEST_F(FrameLoopTest, KilledObjectsAreDeletedAtTheEndOfTheirTick) {
    bool deleted = false;
    ProbeObject* victim = new ProbeObject;
    victim->deleted = &deleted;
    victim->SetPhaseFlags(0x1);
    victim->Kill();
    EXPECT_FALSE(deleted);
    StepWorld(1);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(gPhaseLists[0]->count, 0);
}

// Indices 0 to kPhaseListCapacity - 1 fill the list. The one object beyond that is turned away
// quietly and gets no Update.
TEST_F(FrameLoopTest, FullPhaseListRefusesFurtherObjects) {
    std::vector<std::unique_ptr<ProbeObject>> objects;
    for (int i = 0; i < kPhaseListCapacity + 1; ++i) {
        objects.push_back(std::make_unique<ProbeObject>());
        objects.back()->SetPhaseFlags(0x1);
    }
    StepWorld(1);
    EXPECT_EQ(objects[kPhaseListCapacity - 1]->Count("Update"), 1);
    EXPECT_EQ(objects[kPhaseListCapacity]->Count("Update"), 0);
}

namespace {

// Adds a second object to list 0 and list 2 while it is updated.
class SpawningObject : public ProbeObject {
public:
    void Update() override {
        ProbeObject::Update();
        if (!child) {
            child = std::make_unique<ProbeObject>();
            child->SetPhaseFlags(0x5);
        }
    }
    std::unique_ptr<ProbeObject> child;
};

} // namespace

// Flags 0x5 put the child in lists 0 and 2. List 0 is being walked at that moment, so the child
// gets no Update, but list 2 has its turn later in the same tick and gives the one call.
TEST_F(FrameLoopTest, ObjectAddedDuringAStepWaitsForTheNextStepOfItsList) {
    SpawningObject spawner;
    spawner.SetPhaseFlags(0x1);
    StepWorld(1);
    ASSERT_TRUE(spawner.child);
    EXPECT_EQ(spawner.child->calls, (std::vector<std::string>{"Half"}));
}

namespace {

// Leaves phase list 0 during its own update, as an object that comes to rest does.
class SettlingObject : public ProbeObject {
public:
    void Update() override {
        ProbeObject::Update();
        ClearPhaseFlags(0x1);
    }
};

} // namespace

TEST_F(FrameLoopTest, ObjectLeavingItsListDuringItsCallSkipsNoOtherObject) {
    // Leaving shifts the rest of the list down by one: every other object must still get
    // its call once, and the emptied last slot must not be visited.
    SettlingObject first;
    ProbeObject second, third;
    SettlingObject last;
    for (ProbeObject* o : std::initializer_list<ProbeObject*>{&first, &second, &third, &last}) {
        o->SetPhaseFlags(0x1);
    }
    StepWorld(1);
    for (ProbeObject* o : std::initializer_list<ProbeObject*>{&first, &second, &third, &last}) {
        EXPECT_EQ(o->Count("Update"), 1);
    }
    EXPECT_EQ(gPhaseLists[0]->count, 2);
    StepWorld(1);
    EXPECT_EQ(first.Count("Update"), 1);
    EXPECT_EQ(second.Count("Update"), 2);
    EXPECT_EQ(third.Count("Update"), 2);
}
