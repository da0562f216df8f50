/*
 * Saves a small recorded window to bytes, loads it back and plays it, then feeds the loader
 * damaged copies, which it must refuse without leaving anything on the replay list. The fixture
 * points the game's globals at a private directory, a live recorder and two models, and fills
 * thirty ticks before each test. SavedBytes and Load turn a recorder into file bytes and back, and
 * PlayToEnd runs the result until the live recorder is in charge again. The recorder, the list and
 * the level are globals, so set-up and tear-down depend on their order.
 */
#include "platform/core/devFile.h"
#include "platform/core/ptrArray.h"
#include "platform/memoryStream.h"
#include "port/byteOrder.h"
#include "port/win32/messageBox.h"
#include "support/golden.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/matchServices.h"
#include "world/modelHandle.h"
#include "world/replayFile.h"
#include "world/replayRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word) {
    ASSERT_LE(at + 4, bytes.size());
    port::WriteLe32(bytes.data() + at, word);
}

// A game recorder first in the replay list, a private data tree, ball circuit 2 level 3.
class ReplayFileTest : public ::testing::Test {
protected:
    // The replay list is emptied first, so that the live recorder sits at its head and one loaded
    // replay makes the count 2. The part has to hang from the body before BuildWindow runs,
    // because that detaches it at tick 20.
    void SetUp() override {
        root = testsupport::MakeTempDir("replays");
        fs::create_directories(fs::path(root) / "data" / "replay");
        savedRoot = gRootDirectory;
        savedCdRom = gCdRomDirectory;
        savedType = gInstallationType;
        gRootDirectory = root;
        gCdRomDirectory = root;
        gInstallationType = 0;
        gGameMode = 0;
        gCircuit = 2;
        gLevelNumber = 3;
        savedRecorder = gReplayRecorder;
        gReplayRecorder = &live;
        while (gReplayList.count) gReplayList.Remove(gReplayList.items[0]);
        AddToReplayList(&live);
        live.recording = 1;
        port::win32::ResetShownBoxes();
        body = CreateModelInstance(gModelScene, 5, 1);
        part = CreateModelInstance(gModelScene, 6, 1);
        ASSERT_TRUE(body && part);
        body->AttachChild(part);
        BuildWindow();
    }
    // The window is cleared first, because it may still hold models handed over to it. The part is
    // null here after the test that gives it to the recorder, and otherwise needs its own release,
    // since tick 20 took it off the body.
    void TearDown() override {
        live.Clear();
        RemoveFromReplayList(&live);
        ReleaseRecordedModel(part);
        ReleaseRecordedModel(body);
        gReplayRecorder = savedRecorder;
        gRootDirectory = savedRoot;
        gCdRomDirectory = savedCdRom;
        gInstallationType = savedType;
        gNextSaveSlot = 0;
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // 30 ticks: the body moving (record 2 layout), an animation step, a part detached.
    void BuildWindow() {
        // Each tick writes 14 words: tag 2, the handle, seven pose floats and a zero, then tag 24
        // with three words. Word 12 of the first tick is thus the 5 that the broken-file table
        // patches to 117. The detach at tick 20 adds the window's single event, six words long.
        const uint32_t b = ModelInstanceHandle(body);
        for (int tick = 0; tick < 30; ++tick) {
            live.BeginTick();
            live.WriteWord(2);
            live.WritePose(b, Quat{1, 0, 0, 0}, Vec3{float(tick), 2, 3});
            live.WriteWord(0);
            live.WriteWord(24);
            live.WriteWord(0x1234);
            live.WriteWord(5);
            live.WriteWord(uint32_t(tick));
            if (tick == 20) {
                body->DetachChild(part);
                live.RecordPartDetached(body, part);
            }
        }
    }

    // Saving goes through a copy, so the live window stays as it is and can be compared with the
    // result or saved again.
    std::vector<uint8_t> SavedBytes(ReplayRecorder* source) {
        ReplayRecorder* copy = source->MakeCopy();
        EXPECT_NE(copy, nullptr);
        MemoryStream stream;
        EXPECT_EQ(copy->Save(&stream), 1);
        delete copy;
        return stream.bytes;
    }

    ReplayRecorder* Load(const std::vector<uint8_t>& bytes) {
        MemoryStream stream(bytes);
        return LoadReplay(&stream, "test.rep");
    }

    // Plays a loaded replay over the scene to its end (bounded).
    void PlayToEnd(ReplayRecorder* replay) {
        // The replay takes the place of live once playing begins, so the loop asks gReplayRecorder
        // each time. The limit of 400 frames makes a playback that never finishes fail the checks
        // below instead of looping for good.
        live.QueuePlayback(replay);
        for (int frame = 0; frame < 400 && gReplayRecorder && gReplayRecorder->playing; ++frame)
            gReplayRecorder->PlayTicks(15);
        EXPECT_EQ(gReplayRecorder, &live);
        EXPECT_EQ(live.playing, 0);
        EXPECT_EQ(replay->playing, 0);
    }

    std::string root, savedRoot, savedCdRom;
    uint16_t savedType = 0;
    ReplayRecorder live;
    ReplayRecorder* savedRecorder = nullptr;
    ModelInstance* body = nullptr;
    ModelInstance* part = nullptr;
};

TEST_F(ReplayFileTest, AFileHoldsItsLevelAndLoadsBackAsItWasSaved) {
    std::vector<uint8_t> bytes = SavedBytes(&live);
    ASSERT_GE(bytes.size(), 12u);
    // With mode 0, circuit 2 and level 3 set, the three header words are 0, 1 and 3, so the second
    // is one below gCircuit.
    EXPECT_EQ(port::ReadLe32(bytes.data()), 0u);
    EXPECT_EQ(port::ReadLe32(bytes.data() + 4), 1u);
    EXPECT_EQ(port::ReadLe32(bytes.data() + 8), 3u);

    ReplayRecorder* replay = Load(bytes);
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->tickQueue.Count(), live.tickQueue.Count());
    EXPECT_EQ(replay->dataQueue.Count(), live.dataQueue.Count());
    EXPECT_EQ(replay->eventQueue.Count(), 6);
    for (int32_t i = 0; i < live.dataQueue.Count(); ++i)
        ASSERT_EQ(replay->dataQueue.PeekAt(uint32_t(i)), live.dataQueue.PeekAt(uint32_t(i)));
    ASSERT_NE(replay->modelList, nullptr);
    EXPECT_EQ(replay->modelList->count % 4, 0);
    EXPECT_EQ(gReplayList.count, 2);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);

    // Played over new models: the body's stand-in ends where the last record put it.
    PlayToEnd(replay);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
    delete replay;
    EXPECT_EQ(gReplayList.count, 1);

    // Another level: refused without a word.
    gLevelNumber = 4;
    EXPECT_EQ(Load(bytes), nullptr);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
}

// A side part swapped for its damaged one is detached and released within the window: the
// recorder keeps it hidden on no draw list until the window drops it. The saved replay lists it,
// so the loaded playback names it without a "weird stuff" box and hides it again at its release.
TEST_F(ReplayFileTest, APartReleasedWithinTheWindowIsListedAndPlaysWithoutABox) {
    const uint32_t kept = ModelInstanceHandle(part);
    live.BeginTick();
    live.RecordModelReleased(part);
    // Setting the member to null also keeps TearDown from releasing the model a second time.
    part = nullptr; // the recorder gives it up now
    ASSERT_EQ(ResolveModelInstanceHandle(kept)->drawList, nullptr);

    ReplayRecorder* copy = live.MakeCopy();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->modelList, nullptr);
    int32_t entry = -1;
    // A model entry is four words, with the handle first, the kind second and the render state
    // last. The bound e + 3 keeps an incomplete group from being read.
    for (int32_t e = 0; e + 3 < copy->modelList->count; e += 4)
        if (PtrArray::ToWord(copy->modelList->items[e]) == kept) entry = e;
    ASSERT_GE(entry, 0);
    EXPECT_EQ(PtrArray::ToWord(copy->modelList->items[entry + 1]), 6u); // a whole entry
    EXPECT_EQ(PtrArray::ToWord(copy->modelList->items[entry + 3]), 2u); // hidden
    delete copy;

    ReplayRecorder* replay = Load(SavedBytes(&live));
    ASSERT_NE(replay, nullptr);
    // Held at its end, the replay stays current and keeps its modelPairs, so the models made for
    // it can be examined. It then needs the stop request below to hand control back to live.
    replay->holdAtEnd = 1;
    live.QueuePlayback(replay);
    live.PlayTicks(2);
    ASSERT_EQ(gReplayRecorder, replay);
    for (int frame = 0; frame < 400 && replay->dataQueue.Count() > 0; ++frame)
        replay->PlayTicks(15);
    ASSERT_EQ(replay->dataQueue.Count(), 0);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
    // The part made for the entry was detached and hidden by the window's last events.
    ModelInstance* made = nullptr;
    // The pairs hold the handle stored in the file, then the handle of the model made for it.
    for (int32_t i = 0; i + 1 < replay->modelPairs->count; i += 2)
        if (PtrArray::ToWord(replay->modelPairs->items[i]) == kept)
            made = ResolveModelInstanceHandle(PtrArray::ToWord(replay->modelPairs->items[i + 1]));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parent, nullptr);
    EXPECT_EQ(made->renderState, 2);
    replay->stopRequest = 1;
    replay->PlayTicks(2);
    EXPECT_EQ(gReplayRecorder, &live);
    delete replay;
}

TEST_F(ReplayFileTest, BrokenFilesAreRefusedWithOneMessageNamingTheFault) {
    const std::vector<uint8_t> good = SavedBytes(&live);
    // The offsets follow the file: 12 header bytes, three rings of two index words and their
    // entries, the counted model list, 32 bytes, and the counted debris list. With 6 event words
    // the tick ring starts at 12 + 8 + 24 = 44, and with 30 ticks the data ring at 44 + 8 + 120 =
    // 172.
    const size_t events = 12;
    const size_t ticks = events + 8 + 4 * size_t(live.eventQueue.Count());
    const size_t data = ticks + 8 + 4 * size_t(live.tickQueue.Count());
    const size_t models = data + 8 + 4 * size_t(live.dataQueue.Count());
    const uint32_t modelWords = port::ReadLe32(good.data() + models);
    const size_t viewed = models + 4 + 4 * modelWords;
    const size_t debris = viewed + 32;
    // Ties the computed offsets to the real size, so a changed layout fails here and not in some
    // puzzling case below.
    ASSERT_EQ(debris + 4, good.size()); // no debris pieces
    const size_t firstRecord = data + 8;

    // Each case patches one word of a good file. 481 and 61441 are one past the 480 ticks and 480
    // * 128 data words of a default recorder. 771 divides by 3, so it tests the debris limit
    // alone, while 4 tests the grouping. 0x7FC00000 is a NaN inside the first pose, and events +
    // 24 is the fifth event word, the kind of the detached part.
    struct Case {
        size_t at;
        uint32_t word;
        const char* fault;
    } cases[] = {
        {events, 481, "event ring's indices"},
        {ticks + 4, 481, "tick ring's indices"},
        {data, 61441, "data ring's indices"},
        {models, modelWords + 1, "model list holds"},
        {models + 8, 200, "names kind 200"},
        {debris, 771, "debris list holds"},
        {debris, 4, "groups of 3"},
        {ticks + 8, 60000, "out of order"},
        {firstRecord, 9, "tag 9"},
        {firstRecord + 4 * 3, 0x7FC00000u, "not finite"},
        {firstRecord + 4 * 12, 117, "animation 117"},
        {events + 8, 481, "outside the ticks"},
        {events + 12, 9, "the tag 9"},
        {events + 24, 999, "kind 999"},
    };
    for (const Case& test : cases) {
        std::vector<uint8_t> bytes = good;
        PutWord(bytes, test.at, test.word);
        port::win32::ResetShownBoxes();
        EXPECT_EQ(Load(bytes), nullptr) << test.fault;
        ASSERT_EQ(port::win32::ShownBoxCount(), 1) << test.fault;
        const std::string text = port::win32::GetShownBox(0).text;
        EXPECT_NE(text.find("test.rep"), std::string::npos) << text;
        EXPECT_NE(text.find(test.fault), std::string::npos) << text;
    }

    // Every truncation: the header alone is silent, any later cut gives one message.
    for (size_t length = 1; length < good.size(); ++length) {
        port::win32::ResetShownBoxes();
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(length));
        EXPECT_EQ(Load(cut), nullptr) << length;
        EXPECT_EQ(port::win32::ShownBoxCount(), length < 12 ? 0 : 1) << length;
    }
    EXPECT_EQ(gReplayList.count, 1);
}

TEST_F(ReplayFileTest, SeededMutationsNeverFaultOrHang) {
    const std::vector<uint8_t> good = SavedBytes(&live);
    std::mt19937 random(20261219u);
    int played = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = good;
        const int flips = 1 + int(random() % 4);
        for (int f = 0; f < flips; ++f) {
            // Most flips land past the header, so that the loader's checks are reached.
            const size_t at = 12 + random() % (bytes.size() - 12);
            bytes[at] = uint8_t(random());
        }
        // The cut leaves between 12 and size - 1 bytes, so the header stays whole and the level
        // check cannot end the load early.
        if (random() % 8 == 0) bytes.resize(12 + random() % (bytes.size() - 12));
        ReplayRecorder* replay = Load(bytes);
        if (!replay) continue;
        PlayToEnd(replay);
        delete replay;
        ++played;
    }
    // Without this floor the test could pass with each file refused and no damaged replay ever
    // played.
    EXPECT_GT(played, 100);
    EXPECT_EQ(gReplayList.count, 1);
}

// A successful save deletes the file in the slot after its own, which leaves one free name among
// the seven. After the save to slot 6 the next slot is 0, so user0.rep goes and 1 to 6 remain.
TEST_F(ReplayFileTest, SevenSavesGoRoundTheSlotsAndEachDeletesTheNext) {
    const fs::path directory = fs::path(root) / "data" / "replay";
    auto exists = [&](int slot) {
        char name[16];
        std::snprintf(name, sizeof name, "user%x.rep", unsigned(slot));
        return fs::exists(directory / name);
    };
    gNextSaveSlot = 0;
    for (int save = 0; save < 7; ++save) {
        ASSERT_EQ(SaveUserReplay(), 1) << save;
        EXPECT_TRUE(exists(save));
        EXPECT_EQ(gNextSaveSlot, (save + 1) % 7);
    }
    EXPECT_FALSE(exists(0)); // the seventh save took the oldest
    for (int slot = 1; slot < 7; ++slot) EXPECT_TRUE(exists(slot));

    // A saved user replay loads and plays.
    {
        std::FILE* file = OpenDataFile(kReplayDirectory, "user6.rep", nullptr, "rb");
        ASSERT_NE(file, nullptr);
        FileStream stream(file);
        ReplayRecorder* replay = LoadReplay(&stream, "user6.rep");
        std::fclose(file);
        ASSERT_NE(replay, nullptr);
        PlayToEnd(replay);
        delete replay;
    }

    // Every slot taken: the seventh name tried is used. A save that cannot be written
    // (the slot is a directory) deletes nothing.
    std::ofstream(directory / "user0.rep") << "x";
    // From slot 3 the names are tried in the order 3, 4, 5, 6, 0, 1, 2, so the seventh is
    // user2.rep. As a directory it cannot be opened for writing, and the failed save must leave
    // both the slot number and user3.rep alone.
    gNextSaveSlot = 3;
    fs::remove(directory / "user2.rep");
    fs::create_directories(directory / "user2.rep" / "inside");
    EXPECT_EQ(SaveUserReplay(), 0);
    EXPECT_TRUE(exists(3));
    EXPECT_EQ(gNextSaveSlot, 3);
    char name[16];
    gNextSaveSlot = 3;
    NextUserReplayName(name, sizeof name);
    EXPECT_STREQ(name, "user2.rep");
}

} // namespace
