/*
 * Exercises the recorder as a flat stream of words: values come out in the order they went in, and
 * reading past the end gives zeros. Model events store a handle instead of a pointer, and the
 * second test follows one handle through release, clearing and the creation of a later model.
 */
#include "world/frontServices.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ReplayWordsTest, WordsReadBackInOrderAndNothingPastTheEnd) {
    ReplayRecorder recorder;
    recorder.WriteWord(7);
    recorder.WriteFloat(-0.5f);
    recorder.WriteVector(Vec3{1.0f, 2.0f, 3.0f});
    recorder.WritePose(9, Quat{1.0f, 0.0f, 0.5f, 0.0f}, Vec3{4.0f, 5.0f, 6.0f});
    recorder.WriteFloat(std::nanf(""));
    // A pose takes eight words: one for its id, four for the quaternion and three for the
    // position. The total is 14.
    EXPECT_EQ(recorder.words.size(), 1u + 1u + 3u + 8u + 1u);

    recorder.RewindForPlayback();
    EXPECT_EQ(recorder.ReadWord(), 7u);
    EXPECT_EQ(recorder.ReadFloat(), -0.5f);
    Vec3 v = recorder.ReadVector();
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(recorder.ReadWord(), 9u);
    Quat q = recorder.ReadQuat();
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.y, 0.5f);
    EXPECT_EQ(recorder.ReadVector().z, 6.0f);
    EXPECT_TRUE(std::isnan(recorder.ReadFloat())); // bit patterns travel unchanged
    // A truncated record reads zeros, never beyond the words.
    EXPECT_EQ(recorder.ReadWord(), 0u);
    EXPECT_EQ(recorder.ReadVector().x, 0.0f);
}

TEST(ReplayWordsTest, ModelEventsCarryHandlesThatGoStaleWhenTheModelIsReleased) {
    ReplayRecorder recorder;
    recorder.recording = 1;
    ModelInstance* model = CreateModelInstance(gModelScene, 88, 0);
    ASSERT_NE(model, nullptr);
    recorder.RecordModelShown(model);
    recorder.RecordModelReleased(model);
    // Each event is two words, a tag and then the handle, so tags sit at 0 and 2 and handles at 1
    // and 3.
    ASSERT_EQ(recorder.words.size(), 4u);
    EXPECT_EQ(recorder.words[0], kModelShownRecord);
    EXPECT_EQ(recorder.words[2], kModelReleasedRecord);
    uint32_t handle = recorder.words[1];
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(recorder.words[3], handle);
    // Kept hidden for the window, so playback still finds it.
    EXPECT_EQ(ResolveModelInstanceHandle(handle), model);
    EXPECT_EQ(model->renderState, 2);

    // Clearing ends the window: the handle stops resolving, so the model pointer is not used after
    // this.
    recorder.Clear();
    EXPECT_EQ(ResolveModelInstanceHandle(handle), nullptr);
    // A later model may take the slot; the old handle still names nothing.
    ModelInstance* later = CreateModelInstance(gModelScene, 88, 0);
    uint32_t laterHandle = ModelInstanceHandle(later);
    EXPECT_NE(laterHandle, handle);
    EXPECT_EQ(ResolveModelInstanceHandle(handle), nullptr);
    EXPECT_EQ(ResolveModelInstanceHandle(laterHandle), later);
    // The handle is dropped first, while the instance it names still exists.
    ForgetModelInstanceHandle(later);
    ReleaseModelInstance(later);
    // Words from outside that name no slot.
    EXPECT_EQ(ResolveModelInstanceHandle(0), nullptr);
    EXPECT_EQ(ResolveModelInstanceHandle(0xFFFFFFFFu), nullptr);
}
