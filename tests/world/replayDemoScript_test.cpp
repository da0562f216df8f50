/*
 * Checks how a demo script is chosen and played. A choice gives either one of the built-in records
 * or a script built in gDemoScriptBuffer from the user replay files, whose first three header
 * words name mode, circuit and level; the search resumes at gUserReplaySlot. The last test records
 * a short replay, saves it and steps scripts that name good, missing and refused files. The
 * fixture points the game at a temporary directory and puts its own recorder into the global
 * replay state.
 */
#include "platform/core/devFile.h"
#include "platform/core/ptrArray.h"
#include "platform/core/stream.h"
#include "port/byteOrder.h"
#include "port/win32/messageBox.h"
#include "support/golden.h"
#include "world/demoScript.h"
#include "world/level.h"
#include "world/matchServices.h"
#include "world/replayFile.h"
#include "world/replayRecorder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class DemoScriptTest : public ::testing::Test {
protected:
    // Both the root and the CD directory point to the temporary one, so only files written by the
    // test are found there. The replay list is emptied down to the local recorder, which lets a
    // test count what a script leaves on it.
    void SetUp() override {
        root = testsupport::MakeTempDir("demo");
        directory = fs::path(root) / "data" / "replay";
        fs::create_directories(directory);
        savedRoot = gRootDirectory;
        savedCdRom = gCdRomDirectory;
        savedType = gInstallationType;
        gRootDirectory = root;
        gCdRomDirectory = root;
        gInstallationType = 0;
        gUserReplaySlot = 0;
        savedRecorder = gReplayRecorder;
        gReplayRecorder = &live;
        while (gReplayList.count) gReplayList.Remove(gReplayList.items[0]);
        AddToReplayList(&live);
        port::win32::ResetShownBoxes();
    }
    // Takes the local recorder off the list and out of the global before it is destroyed. The
    // error code keeps a failed directory removal from throwing.
    void TearDown() override {
        live.Clear();
        RemoveFromReplayList(&live);
        gReplayRecorder = savedRecorder;
        gRootDirectory = savedRoot;
        gCdRomDirectory = savedCdRom;
        gInstallationType = savedType;
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A user replay file that holds only its header words (enough for the choice).
    void WriteHeader(int slot, int mode, int circuitIndex, int level) {
        char name[16];
        std::snprintf(name, sizeof name, "user%x.rep", unsigned(slot));
        std::ofstream out(directory / name, std::ios::binary);
        for (int word : {mode, circuitIndex, level}) {
            uint8_t bytes[4];
            port::WriteLe32(bytes, uint32_t(word));
            out.write(reinterpret_cast<const char*>(bytes), 4);
        }
    }
    // The choice when the random number sends it to the user replays.
    const uint8_t* ChooseUser() {
        // The seed decides between built-in and user scripts, so seeds are tried until the shared
        // buffer comes back or the slot has moved. Gives null if none of the 64 seeds leads to a
        // search.
        for (uint32_t seed = 0; seed < 64; ++seed) {
            const int32_t slot = gUserReplaySlot;
            SeedDemoScriptChoice(seed);
            const uint8_t* script = ChooseDemoScript();
            if (script == gDemoScriptBuffer) return script;
            if (gUserReplaySlot != slot) return script; // searched, then fell back
        }
        return nullptr;
    }
    // Compares addresses, not text: a built-in script is returned as a pointer to its record.
    static bool IsBuiltIn(const uint8_t* script) {
        for (const auto& record : kDemoScripts)
            if (script == record) return true;
        return false;
    }

    std::string root, savedRoot, savedCdRom;
    fs::path directory;
    uint16_t savedType = 0;
    ReplayRecorder live;
    ReplayRecorder* savedRecorder = nullptr;
};

TEST_F(DemoScriptTest, TheBuiltInScriptsAreTheSixRecords) {
    // After the letter o come one letter each for mode, circuit and level, then f with a file name
    // and its zero. That first part takes bytes 0 to 17, so the next f starts at 18.
    EXPECT_EQ(std::memcmp(kDemoScripts[0], "oabcffreplay1.rep", 17), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(kDemoScripts[4] + 18), "ffreplay3.rep");
    EXPECT_EQ(kDemoScripts[5][32], 0);
    // No user replays: every demo is a built-in one.
    for (uint32_t seed = 0; seed < 40; ++seed) {
        SeedDemoScriptChoice(seed);
        EXPECT_TRUE(IsBuiltIn(ChooseDemoScript())) << seed;
    }
    EXPECT_EQ(gUserReplaySlot, 0);
}

TEST_F(DemoScriptTest, UserReplaysOfOneLevelPlayInOneDemoAndAnotherLevelWaits) {
    WriteHeader(0, 0, 1, 3);
    WriteHeader(1, 0, 1, 3);
    WriteHeader(2, 2, 0, 1); // another level, on circuit 1
    const uint8_t* script = ChooseUser();
    ASSERT_EQ(script, gDemoScriptBuffer);
    // Mode 0, circuit index 1 and level 3 become the letters a, b and d, counted from a as 0. Both
    // files of that level are joined, and the search stops at slot 2, where the next choice
    // begins.
    EXPECT_EQ(std::memcmp(script, "oabdfuser0.rep\0fuser1.rep\0\0", 27), 0);
    EXPECT_EQ(gUserReplaySlot, 2);

    script = ChooseUser();
    ASSERT_EQ(script, gDemoScriptBuffer);
    // Circuit index 0 is the letter 'a', the training circuit; slot 0 differs, so it waits.
    EXPECT_EQ(std::memcmp(script, "ocabfuser2.rep\0\0", 16), 0);
    EXPECT_EQ(gUserReplaySlot, 0);
}

TEST_F(DemoScriptTest, HeaderWordsThatNameNoLevelOrAreCutGiveABuiltInScript) {
    for (auto header : {std::array<int, 3>{3, 1, 2}, std::array<int, 3>{0, 26, 2},
                        std::array<int, 3>{0, 1, 0}, std::array<int, 3>{0, 1, 26}}) {
        // The search moves the slot on, so it is set back to meet the rewritten user0.rep in each
        // round.
        gUserReplaySlot = 0;
        WriteHeader(0, header[0], header[1], header[2]);
        EXPECT_TRUE(IsBuiltIn(ChooseUser())) << header[0] << header[1] << header[2];
    }
    std::ofstream(directory / "user0.rep", std::ios::binary) << "ab";
    gUserReplaySlot = 0;
    EXPECT_TRUE(IsBuiltIn(ChooseUser()));
}

TEST_F(DemoScriptTest, AMissingFileStopsTheScriptARefusedReplayIsSteppedOver) {
    gGameMode = 0;
    // Circuit 2 is index 1 in a replay header, which is why the broken file below holds the words
    // 0, 1 and 3.
    gCircuit = 2;
    gLevelNumber = 3;
    live.recording = 1;
    for (int tick = 0; tick < 4; ++tick) {
        live.BeginTick();
        live.WriteWord(kModelShownRecord);
        live.WriteWord(0);
    }
    ReplayRecorder* copy = live.MakeCopy();
    ASSERT_NE(copy, nullptr);
    for (const char* name : {"good.rep", "other.rep"}) {
        std::FILE* file = std::fopen((directory / name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        FileStream stream(file);
        // Save takes the level from the global, so this one file is marked as level 4 while the
        // match is on level 3.
        if (std::strcmp(name, "other.rep") == 0) gLevelNumber = 4;
        copy->Save(&stream);
        gLevelNumber = 3;
        std::fclose(file);
    }
    delete copy;
    // The header of this level, then nothing.
    std::ofstream(directory / "broken.rep", std::ios::binary).write("\0\0\0\0\1\0\0\0\3\0\0\0", 12);

    static const uint8_t missing[] = "fnone.rep\0fgood.rep\0";
    DemoScript stops(missing, sizeof missing);
    stops.Step();
    EXPECT_EQ(stops.loadedReplay, nullptr);
    EXPECT_EQ(live.playing, 0);

    static const uint8_t script[] = "fother.rep\0fbroken.rep\0fgood.rep\0";
    DemoScript demo(script, sizeof script);
    ::testing::internal::CaptureStderr();
    demo.Step();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(demo.loadedReplay, nullptr);
    EXPECT_EQ(gPendingReplay, demo.loadedReplay);
    EXPECT_EQ(demo.loadedReplay->owner, &demo);
    EXPECT_EQ(live.playing, 1);
    // The broken file is skipped with one line on standard error, and no box.
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
    EXPECT_NE(errors.find("Replay file broken.rep is refused"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("other.rep"), std::string::npos) << "another level is passed silently";
    // Played to its end, the script goes on (and ends).
    for (int frame = 0; frame < 100 && gReplayRecorder->playing; ++frame)
        gReplayRecorder->PlayTicks(15);
    // Playback may swap the global recorder, so the loop above reads it afresh each frame;
    // afterwards the local one is back and is the only one listed.
    EXPECT_EQ(gReplayRecorder, &live);
    EXPECT_EQ(demo.loadedReplay, nullptr);
    EXPECT_EQ(gReplayList.count, 1);
}

} // namespace
