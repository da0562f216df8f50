/*
 * Writes known words and events into a recorder and checks what its sliding window keeps: the
 * newest ticks, always whole, and the models given up by the game for as long as their tick can
 * still be played. A recorder made for n ticks holds n * 128 data words and n event words, so tiny
 * ones reach the limits quickly. BeginTick opens each tick, and the writes after it belong to that
 * tick.
 */
#include "world/bomb.h"
#include "world/frontServices.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The words of the data ring from its read index on.
std::vector<uint32_t> DataWords(const ReplayRecorder& recorder) {
    std::vector<uint32_t> words;
    for (int32_t i = 0; i < recorder.dataQueue.Count(); ++i)
        words.push_back(recorder.dataQueue.PeekAt(uint32_t(i)));
    return words;
}

TEST(ReplayRecorderTest, TheWindowKeepsTheLastTicksAndEndsAtThePresent) {
    ReplayRecorder recorder;
    recorder.recording = 1;
    for (uint32_t tick = 0; tick < 480; ++tick) {
        recorder.BeginTick();
        recorder.WriteWord(tick);
    }
    EXPECT_EQ(recorder.tickQueue.Count(), 480);
    EXPECT_EQ(recorder.dataQueue.Count(), 480);
    EXPECT_EQ(recorder.dataQueue.PeekAt(0), 0u);

    for (uint32_t tick = 480; tick < 1000; ++tick) {
        recorder.BeginTick();
        recorder.WriteWord(tick);
    }
    // 480 tick entries, and the data of the tick whose entry went last.
    std::vector<uint32_t> words = DataWords(recorder);
    // The words run from 519 to 999: those of the 480 ticks listed, and that of tick 519, whose
    // data outlives its entry by one step.
    ASSERT_EQ(recorder.tickQueue.Count(), 480);
    ASSERT_EQ(words.size(), 481u);
    EXPECT_EQ(words.front(), 1000u - 481u);
    EXPECT_EQ(words.back(), 999u);

    // Fat ticks: the data ring fills first and the window holds fewer ticks.
    for (uint32_t tick = 0; tick < 600; ++tick) {
        recorder.BeginTick();
        for (int w = 0; w < 200; ++w) recorder.WriteWord(tick);
    }
    words = DataWords(recorder);
    // At 200 words a tick the 61440-word ring holds at most 307 whole ticks, since 308 would need
    // 61600. The oldest of them again has data but no entry, hence the minus one below.
    EXPECT_LE(words.size(), size_t(480 * 128));
    EXPECT_EQ(words.back(), 599u);
    EXPECT_EQ(words.size() % 200, 0u); // whole ticks only
    EXPECT_EQ(recorder.tickQueue.Count(), int32_t(words.size() / 200) - 1);
}

TEST(ReplayRecorderTest, ATickThatAloneFillsTheRingIsDroppedAndTheNextOneRecords) {
    ReplayRecorder recorder(2); // 256 data words, 2 ticks, no room for an event
    recorder.recording = 1;
    recorder.BeginTick();
    // 300 words overrun the 256-word ring, and there is no older tick to drop. The whole tick
    // goes, with its entry and the words still to come, so no partial record is left.
    for (uint32_t w = 0; w < 300; ++w) recorder.WriteWord(w);
    EXPECT_EQ(recorder.dataQueue.Count(), 0);
    EXPECT_EQ(recorder.tickQueue.Count(), 0);
    recorder.BeginTick();
    recorder.WriteWord(7);
    EXPECT_EQ(DataWords(recorder), std::vector<uint32_t>{7});

    // An event that cannot fit an emptied event ring is dropped; a released model goes at once.
    ModelInstance* model = CreateModelInstance(gModelScene, 88, 0);
    ASSERT_NE(model, nullptr);
    const uint32_t handle = ModelInstanceHandle(model);
    // An event takes six words and this ring has room for two. With no event to release the model
    // later, the recorder must let it go now or it would stay for good.
    recorder.RecordModelReleased(model);
    EXPECT_EQ(recorder.eventQueue.Count(), 0);
    EXPECT_EQ(ResolveModelInstanceHandle(handle), nullptr);
}

TEST(ReplayRecorderTest, ReleasedModelsStayHiddenUntilTheirTickLeavesTheWindow) {
    ReplayRecorder recorder(12); // two event records
    recorder.recording = 1;
    recorder.BeginTick();
    ModelInstance* released = CreateModelInstance(gModelScene, 88, 0);
    ModelInstance* retired = CreateModelInstance(gModelScene, 88, 0);
    ASSERT_TRUE(released && retired);
    const uint32_t releasedHandle = ModelInstanceHandle(released);
    const uint32_t retiredHandle = ModelInstanceHandle(retired);
    recorder.RecordModelReleased(released);
    recorder.RecordModelRetired(retired);
    recorder.SetViewedObject(released);
    // Both calls fill an event record, but only the release writes data: tag 12 and the handle.
    EXPECT_EQ(DataWords(recorder), (std::vector<uint32_t>{12, releasedHandle}));
    EXPECT_EQ(released->renderState, 2);
    EXPECT_EQ(ResolveModelInstanceHandle(releasedHandle), released);

    // After 12 more ticks the first has lost its entry but not yet its data, so the models must
    // stay. The thirteenth drops the data, and with it both models, their events and the viewed
    // object.
    for (int tick = 0; tick < 12; ++tick) recorder.BeginTick();
    EXPECT_EQ(ResolveModelInstanceHandle(releasedHandle), released); // still in the window
    recorder.BeginTick();
    EXPECT_EQ(ResolveModelInstanceHandle(releasedHandle), nullptr);
    EXPECT_EQ(ResolveModelInstanceHandle(retiredHandle), nullptr);
    EXPECT_EQ(recorder.viewedObject, 0u);
    EXPECT_EQ(recorder.eventQueue.Count(), 0);
}

TEST(ReplayRecorderTest, FrameRecordsOnParityTicksOnlyEventsInAnyTick) {
    ReplayRecorder recorder;
    ReplayRecorder* saved = gReplayRecorder;
    gReplayRecorder = &recorder;
    recorder.recording = 1;
    Bomb* bomb = Bomb::Create(0, Vec3{100, 120, 3});
    ASSERT_NE(bomb, nullptr);
    // Drops anything recorded while the bomb was made, so the counts below start from nothing.
    recorder.words.clear();
    std::vector<int> framesPerTick;
    for (int tick = 0; tick < 4; ++tick) {
        recorder.BeginTick();
        const size_t before = recorder.words.size();
        bomb->RecordFrame();
        recorder.RecordModelHidden(bomb->shadow);
        framesPerTick.push_back(int(recorder.words.size() - before));
    }
    // 10 words of record 2 every second tick; the 2 words of event 15 in every tick.
    EXPECT_EQ(framesPerTick, (std::vector<int>{12, 2, 12, 2}));
    EXPECT_EQ(recorder.eventQueue.Count(), 4 * 6);
    delete bomb;
    recorder.Clear();
    gReplayRecorder = saved;
}

TEST(ReplayRecorderTest, MountAndPartEventsHaveTheirDataAndEventWords) {
    ReplayRecorder recorder;
    recorder.recording = 1;
    recorder.BeginTick();
    ModelInstance* parent = CreateModelInstance(gModelScene, 5, 2);
    ModelInstance* child = CreateModelInstance(gModelScene, 6, 2);
    ASSERT_TRUE(parent && child);
    const uint32_t p = ModelInstanceHandle(parent);
    const uint32_t c = ModelInstanceHandle(child);
    // The data record serves playing forward and the event serves undoing. Taking a child off
    // needs the child alone, but putting it back needs the parent too, so tags 17 and 18 carry p
    // only in the event. Tag 18 also keeps the part's kind and variant, 6 and 2.
    struct Case {
        void (ReplayRecorder::*write)(ModelInstance*, ModelInstance*);
        std::vector<uint32_t> data;
        std::vector<uint32_t> event; // tag, a, b, c, d
    } cases[] = {
        {&ReplayRecorder::RecordModelMounted, {16, c, p}, {16, c, p, 0, 0}},
        {&ReplayRecorder::RecordModelDismounted, {17, c}, {17, c, p, 0, 0}},
        {&ReplayRecorder::RecordPartAttached, {19, c, p}, {19, c, p, 0, 0}},
        {&ReplayRecorder::RecordPartDetached, {18, c}, {18, c, p, 6, 2}},
    };
    for (const Case& test : cases) {
        recorder.words.clear();
        recorder.BeginTick();
        (recorder.*test.write)(parent, child);
        EXPECT_EQ(DataWords(recorder), test.data);
        std::vector<uint32_t> event;
        for (int i = 1; i < 6; ++i) event.push_back(recorder.eventQueue.PeekAt(uint32_t(i)));
        EXPECT_EQ(event, test.event);
        // The first event word ties the event to its tick through the write index of the tick
        // ring.
        EXPECT_EQ(recorder.eventQueue.PeekAt(0), recorder.tickQueue.write);
    }
    recorder.words.clear();
    recorder.RecordModelsSwapped(parent, child);
    EXPECT_EQ(DataWords(recorder), (std::vector<uint32_t>{20, p, c}));
    // Word 4 is the parent's kind at the moment of the call, so a swap has to be recorded before
    // it is made.
    EXPECT_EQ(recorder.eventQueue.PeekAt(4), 5u);
    // Not recording: nothing is written.
    recorder.words.clear();
    recorder.recording = 0;
    recorder.RecordModelMounted(parent, child);
    EXPECT_EQ(recorder.dataQueue.Count() + recorder.eventQueue.Count(), 0);
    ReleaseRecordedModel(child);
    ReleaseRecordedModel(parent);
}

} // namespace
