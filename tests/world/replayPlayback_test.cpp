/*
 * Records short windows by hand and plays them back over live models, checking the scene and the
 * rings at the start, midway and after the end. Starting a playback undoes the window's events, so
 * the models stand as they did when it began; playing forward applies the records until the
 * present is back, and an early stop must arrive at the same state. Playing takes entries off the
 * rings, yet they are full again once it ends. The playback camera and the debris map are gone
 * after a stop.
 */
#include "front/view/observationCamera.h"
#include "platform/core/ptrArray.h"
#include "port/win32/messageBox.h"
#include "world/bomb.h"
#include "world/frontServices.h"
#include "world/modelHandle.h"
#include "world/replayPlayback.h"
#include "world/replayRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A live recorder in use, put back afterwards.
class ReplayPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gReplayRecorder;
        gReplayRecorder = &recorder;
        recorder.recording = 1;
        port::win32::ResetShownBoxes();
    }
    // The recorder is cleared before the models are released. A model handed over to the recorder
    // must be out of the models list by now, or it would be released twice.
    void TearDown() override {
        recorder.Clear();
        for (ModelInstance* model : models) ReleaseRecordedModel(model);
        gReplayRecorder = saved;
    }
    ModelInstance* Make(int32_t kind, int32_t variant) {
        ModelInstance* model = CreateModelInstance(gModelScene, kind, variant);
        EXPECT_NE(model, nullptr);
        models.push_back(model);
        return model;
    }
    // Ticks whose one record names no model.
    void EmptyTicks(int count) {
        // Handle 0 makes a valid two-word record that changes nothing in the scene, so these ticks
        // only fill time.
        for (int i = 0; i < count; ++i) {
            recorder.BeginTick();
            recorder.WriteWord(kModelShownRecord);
            recorder.WriteWord(0);
        }
    }
    // Needs a started playback: the start makes the camera, and a stop sets the pointer back to
    // null.
    void SetSpeed(float factor) {
        static_cast<ObservationCamera*>(recorder.playbackCamera)->slowMotion = factor;
    }

    ReplayRecorder recorder;
    ReplayRecorder* saved = nullptr;
    std::vector<ModelInstance*> models;
};

TEST_F(ReplayPlaybackTest, SlowMotionPlaysTickPairsAndCarriesTheFraction) {
    for (float factor : {2.0f, 1.0f}) {
        recorder.Clear();
        recorder.recording = 1;
        EmptyTicks(100);
        recorder.playing = 1;
        recorder.playbackStartPending = 1;
        recorder.PlayTicks(1); // the start plays the first pair
        ASSERT_NE(recorder.playbackCamera, nullptr);
        SetSpeed(factor);
        // One PlayTicks(1) is worth 1 / (2 * factor) of a tick pair. At factor 2 a pair takes four
        // calls, so 98 becomes 96 at the fourth; at factor 1 it takes two, so 96 appears at the
        // second. A lost fraction would keep the count at 98.
        std::vector<int32_t> left;
        for (int frame = 0; frame < 8; ++frame) {
            recorder.PlayTicks(1);
            left.push_back(recorder.tickQueue.Count());
        }
        // The first pair took the first two entries.
        if (factor == 2.0f) {
            EXPECT_EQ(left, (std::vector<int32_t>{98, 98, 98, 96, 96, 96, 96, 94}));
        } else {
            EXPECT_EQ(left, (std::vector<int32_t>{98, 96, 96, 94, 94, 92, 92, 90}));
        }
        EXPECT_EQ(recorder.playing, 1);
        recorder.StopPlayback();
        EXPECT_EQ(recorder.playing, 0);
        EXPECT_EQ(recorder.tickQueue.Count(), 100); // the window as it was
    }
}

TEST_F(ReplayPlaybackTest, AnEarlyStopBringsEveryModelToItsLatestPose) {
    Bomb* bomb = Bomb::Create(0, Vec3{100, 120, 3});
    ASSERT_NE(bomb, nullptr);
    Vec3 last{};
    // Frames are recorded on every second tick, so the last pose kept comes from tick 38 or 39,
    // and its x is above 137 either way.
    for (int tick = 0; tick < 40; ++tick) {
        recorder.BeginTick();
        bomb->position = Vec3{100.0f + float(tick), 120.0f, 3.0f};
        bomb->RecordFrame();
        if (recorder.RecordsThisTick()) last = bomb->position;
    }
    ASSERT_GT(last.x, 137.0f);
    const int32_t ticks = recorder.tickQueue.Count();
    const int32_t words = recorder.dataQueue.Count();
    // Moved to the origin, so that the poses checked below can come only from the playback.
    bomb->model->position = Vec3{};

    recorder.playing = 1;
    recorder.playbackStartPending = 1;
    recorder.PlayTicks(1);
    EXPECT_LT(bomb->model->position.x, 103.0f);
    // The model stands near x = 100 at this point. The stop has to carry it through the rest of
    // the window before it ends, or it would be left there.
    recorder.stopRequest = 1; // F4 again
    recorder.PlayTicks(1);
    EXPECT_EQ(recorder.playing, 0);
    EXPECT_EQ(recorder.stopRequest, 0);
    EXPECT_EQ(recorder.playbackCamera, nullptr);
    EXPECT_EQ(std::memcmp(&bomb->model->position, &last, sizeof last), 0);
    EXPECT_EQ(recorder.tickQueue.Count(), ticks);
    EXPECT_EQ(recorder.dataQueue.Count(), words);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
    delete bomb;
}

TEST_F(ReplayPlaybackTest, AReleasedModelIsShownAgainForTheMomentsBeforeItsRelease) {
    ModelInstance* model = Make(88, 0);
    EmptyTicks(10);
    recorder.BeginTick();
    recorder.RecordModelReleased(model); // hidden, kept for the window
    EmptyTicks(10);
    ASSERT_EQ(model->renderState, 2);
    recorder.playing = 1;
    recorder.playbackStartPending = 1;
    // Starting undoes the release, so the model is visible until the release tick is played.
    recorder.PlayTicks(1);
    EXPECT_EQ(model->renderState, 0);
    recorder.PlayTicks(100); // to the end: hidden again by its record
    EXPECT_EQ(recorder.playing, 0);
    EXPECT_EQ(model->renderState, 2);
    models.clear(); // the window releases it
}

TEST_F(ReplayPlaybackTest, ARemovedDebrisPieceIsMadeAgainAndGoesWithItsRecord) {
    // A piece of kind 43 seen in two frames, then removed (record and event 14).
    const uint32_t piece = 0x00ABCDEFu;
    const float pose[7] = {1, 0, 0, 0, 50, 60, 0.5f};
    for (int frame = 0; frame < 2; ++frame) {
        recorder.BeginTick();
        recorder.WriteWord(4);
        recorder.WriteWord(piece);
        recorder.WriteBytes(pose, sizeof pose);
    }
    recorder.BeginTick();
    // Word 4 gives the kind, 43. The pose records of tag 4 carry only the handle and seven floats,
    // so the event is where playback can learn what to make.
    uint32_t removed[6] = {0, 14, piece, 0, 43, 0};
    recorder.WriteEvent(removed);
    EmptyTicks(4);

    recorder.playing = 1;
    recorder.playbackStartPending = 1;
    recorder.PlayTicks(1); // start, leading tick and the first frame
    ASSERT_NE(recorder.debrisMap, nullptr);
    ASSERT_EQ(recorder.debrisMap->count, 2);
    EXPECT_EQ(PtrArray::ToWord(recorder.debrisMap->items[0]), piece);
    ModelInstance* made =
        ResolveModelInstanceHandle(PtrArray::ToWord(recorder.debrisMap->items[1]));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, 43);
    EXPECT_EQ(made->position.x, 50.0f);
    EXPECT_EQ(made->position.y, 60.0f);
    SetSpeed(1.0f);
    recorder.PlayTicks(2); // the second frame and the removal
    // Looked up by handle, because the pointer in made refers to a model that is gone by now.
    EXPECT_EQ(ResolveModelInstanceHandle(PtrArray::ToWord(recorder.debrisMap->items[1])), nullptr);
    recorder.StopPlayback();
    EXPECT_EQ(recorder.debrisMap, nullptr);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
}

TEST_F(ReplayPlaybackTest, TheUndoPassPutsTheModelsBackAsTheWindowBegan) {
    ModelInstance* body = Make(5, 1);
    ModelInstance* rider = Make(4, 0);
    ModelInstance* part = Make(6, 1);
    ModelInstance* loose = Make(7, 1);
    ModelInstance* shown = Make(88, 0);
    ModelInstance* hidden = Make(88, 0);
    ModelInstance* other = Make(10, 1);
    // The present: rider mounted, part attached, loose part detached, bodies swapped.
    EmptyTicks(3);
    recorder.BeginTick();
    if (rider->drawList) {
        rider->drawList->Remove(rider);
        rider->drawList = nullptr;
    }
    body->AttachChild(rider);
    recorder.RecordModelMounted(body, rider);
    body->AttachChild(part);
    recorder.RecordPartAttached(body, part);
    // The loose part was never attached and the shown model never hidden. Recording the events is
    // enough, because the undo pass goes by what they say: it attaches the one to the body and
    // hides the other.
    recorder.RecordPartDetached(body, loose);
    recorder.RecordModelShown(shown);
    recorder.RecordModelHidden(hidden);
    // The swap is recorded before it is carried out, while the body still has the kind it must go
    // back to.
    recorder.RecordModelsSwapped(body, other);
    body->SwapModels(other);
    const int32_t bodyKind = body->kind;
    EmptyTicks(3);

    // Called directly, so that the result of the undo pass can be checked before any tick is
    // played.
    recorder.StartPlayback();
    EXPECT_EQ(rider->parent, nullptr);
    EXPECT_EQ(rider->drawList, gSceneModels);
    EXPECT_EQ(part->parent, nullptr);
    EXPECT_EQ(loose->parent, body);
    EXPECT_EQ(shown->renderState, 2);
    EXPECT_EQ(hidden->renderState, 0);
    EXPECT_NE(body->kind, bodyKind); // swapped back

    // Played forward to the end, the present comes back.
    SetSpeed(1.0f);
    // Cleared so that PlayTicks goes on from this start and does not make another.
    recorder.playbackStartPending = 0;
    recorder.PlayTicks(100);
    EXPECT_EQ(recorder.playing, 0);
    EXPECT_EQ(rider->parent, body);
    EXPECT_EQ(rider->drawList, nullptr);
    EXPECT_EQ(part->parent, body);
    EXPECT_EQ(loose->parent, nullptr);
    EXPECT_EQ(shown->renderState, 0);
    EXPECT_EQ(hidden->renderState, 2);
    EXPECT_EQ(body->kind, bodyKind);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
}

TEST_F(ReplayPlaybackTest, AModelIsNeverAttachedBelowItsOwnSubModel) {
    ModelInstance* body = Make(5, 1);
    ModelInstance* part = Make(6, 1);
    body->AttachChild(part);
    recorder.BeginTick();
    // Record 19 names the child first and the parent second. The part already hangs from the body,
    // so obeying would close a loop in the model tree; the record must be passed over and the
    // playback still reach its end.
    for (uint32_t word : {19u, ModelInstanceHandle(body), ModelInstanceHandle(part)})
        recorder.WriteWord(word); // the body onto its own part
    EmptyTicks(3);
    recorder.playing = 1;
    recorder.playbackStartPending = 1;
    recorder.PlayTicks(1);
    recorder.PlayTicks(100);
    EXPECT_EQ(recorder.playing, 0);
    EXPECT_EQ(body->parent, nullptr);
    EXPECT_EQ(part->parent, body);
    // Parted here so that TearDown can release the two one by one.
    body->DetachChild(part);
}

TEST_F(ReplayPlaybackTest, BadDataEndsThePlaybackWithOneBox) {
    EmptyTicks(2);
    recorder.BeginTick();
    recorder.WriteWord(9); // a tag never written
    recorder.WriteWord(13);
    recorder.BeginTick();
    recorder.WriteWord(TagWord(ReplayRecordTag::kRocketFrameRecord));
    for (int i = 0; i < 10; ++i) recorder.WriteWord(0);
    // The flame count is the eleventh word after the tag. The table test below accepts 2 and
    // refuses 5, so 99 is far over the limit.
    recorder.WriteWord(99); // more flames than a cycle has
    EmptyTicks(50);
    // Two faulty ticks stand side by side, yet a playback shows one box; the second run proves
    // that a later playback reports again. The 54 is 2 + 2 + 50 ticks, all back in the ring after
    // each run.
    for (int run = 0; run < 2; ++run) {
        recorder.playing = 1;
        recorder.playbackStartPending = 1;
        recorder.matchOver = 1; // an end-of-match replay does not start again on bad data
        recorder.PlayTicks(1);
        for (int frame = 0; frame < 10 && recorder.playing; ++frame) recorder.PlayTicks(15);
        EXPECT_EQ(recorder.playing, 0);
        EXPECT_EQ(recorder.tickQueue.Count(), 54);
    }
    EXPECT_EQ(port::win32::ShownBoxCount(), 2); // one a playback
    recorder.matchOver = 0;
}

TEST_F(ReplayPlaybackTest, TheEndOfMatchReplayRepeats) {
    EmptyTicks(6);
    recorder.playing = 1;
    recorder.playbackStartPending = 1;
    recorder.matchOver = 1;
    // This asks for 300 ticks of play from six recorded ones, so the window has to start over
    // instead of ending.
    for (int frame = 0; frame < 20; ++frame) recorder.PlayTicks(15);
    EXPECT_EQ(recorder.playing, 1);
    recorder.matchOver = 0;
    recorder.Clear();
    EXPECT_EQ(recorder.playing, 0);
}

TEST_F(ReplayPlaybackTest, ViewedRidersOfAStoredReplayWrap) {
    ModelInstance* a = Make(4, 0);
    ModelInstance* b = Make(4, 1);
    ModelInstance* ball = Make(88, 0);
    ModelInstance* stranger = Make(88, 0);
    ReplayRecorder stored(4);
    stored.modelList = new PtrArray(0);
    stored.viewedRiders[0] = ModelInstanceHandle(a);
    stored.viewedRiders[1] = ModelInstanceHandle(b);
    // The round is first rider, second rider, the viewed object if one is set, then the first
    // again. A model outside the round comes back unchanged, and a zero in the first slot counts
    // as no riders at all, even with the second filled.
    EXPECT_EQ(stored.NextViewedRider(a), b);
    EXPECT_EQ(stored.NextViewedRider(b), a); // no viewed object: back to the first
    EXPECT_EQ(stored.NextViewedRider(stranger), stranger);
    stored.SetViewedObject(ball);
    EXPECT_EQ(stored.NextViewedRider(b), ball);
    EXPECT_EQ(stored.NextViewedRider(ball), a);
    stored.viewedRiders[0] = 0;
    EXPECT_EQ(stored.NextViewedRider(a), a); // none stored: unchanged
}

TEST(ReplayRecordTable, LengthsAndLimits) {
    // The result counts the words after the tag, or is -1 for a record that must be refused. A
    // rocket has ten fixed words and a flame count, so two flames give 10 + 1 + 2 = 13. The record
    // with five flames has all its words, so it is the limit that refuses it and not the length.
    RingQueue data(64);
    struct Case {
        std::vector<uint32_t> words;
        int32_t expected;
    } cases[] = {
        {{1}, -1},                                                 // cut short
        {{1, 0, 0, 0, 0, 0, 0, 0, 0}, 8},                          // cable
        {{9, 0, 0}, -1},                                           // never written
        {{11, 0}, -1},                                             // an event-only tag
        {{26}, -1},                                                // beyond the table
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 7, 8}, 13},          // a rocket with two flames
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0}, -1}, // five flames
        {{7, 0, 0, 0, 0, 0, 1, 5, 0}, 8},                          // a flail with one arm
        {{24, 1, 2, 3}, 3},
    };
    for (const Case& test : cases) {
        data.read = data.write = 0;
        for (uint32_t word : test.words) data.Push(word);
        EXPECT_EQ(ReplayRecordWords(data, 0, uint32_t(test.words.size())), test.expected)
            << test.words[0];
    }
}

} // namespace
