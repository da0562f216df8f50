/*
 * Checks how the loader turns level bytes into the world's globals and object lists, and what it
 * does with bytes it cannot use. Many tests build a LevelFile, encode it, patch or cut the bytes
 * and hand them to Parse; the loading tests go through LoadLevel and UnloadLevel, with or without
 * a file in the fixture's tree. Results are read from globals, so a test that parses twice calls
 * ClearLevel in between. Damaged data should give a report line, while a message box is expected
 * for a wrong version and for a mismatched nested tag.
 */
#include "world/levelFixture.h"

#include "match/rider.h"
#include "match/rocket.h"
#include "world/gate.h"
#include "world/pillar.h"
#include "world/popwall.h"

#include "platform/core/settings.h"
#include "platform/network/netLockstep.h"
#include "platform/network/netSession.h"
#include "port/byteOrder.h"
#include "port/win32/messageBox.h"
#include "world/arena.h"
#include "world/bomb.h"
#include "world/gate.h"
#include "world/marker.h"
#include "world/matchServices.h"
#include "world/pillar.h"
#include "world/replayRecorder.h"
#include "world/wall.h"

#include <cstdio>
#include <cstring>

namespace {

// Reads little-endian, the order in which levels are stored, so the result does not depend on the
// host. Four bytes must remain from the offset on.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    return port::ReadLe32(bytes.data() + offset);
}

// Looks at the newest box alone, so a match in an earlier one does not count. With no box shown it
// returns before n - 1 could become the index -1.
bool LastBoxMentions(const char* text) {
    int n = port::win32::ShownBoxCount();
    if (n == 0) return false;
    return port::win32::GetShownBox(n - 1).text.find(text) != std::string::npos;
}

// The level report's lines that hold the text.
int ReportLinesWith(const char* text) {
    int n = 0;
    // A line counts once, however often it holds the text.
    for (const std::string& line : gLevelParseReport.messages)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

} // namespace

TEST_F(LevelTest, HeaderWithoutExtendedBlockReadsZerosAndSetsFlagBit) {
    LevelFile f = SmallLevel(0);
    f.header.flags = 0;
    std::vector<uint8_t> bytes = Encode(f);
    // The mode block follows the flags word directly.
    EXPECT_EQ(WordAt(bytes, 16), 18000u);
    // Non-zero values from before the parse: the zeros expected below then prove that these
    // globals are written even when the file has no extended block.
    gCircuitIndex = 5;
    gDifficulty = 2;
    ASSERT_EQ(Parse(bytes), 1);
    // The file's flags word is 0, so gLevelFlags is not a plain copy of it.
    EXPECT_EQ(gLevelFlags, 1);
    EXPECT_EQ(gCircuitIndex, 0);
    EXPECT_EQ(gDifficulty, 0);
    EXPECT_EQ(gLevelBallVariant, 0);
    EXPECT_EQ(gTimeLimit, 18000);
    EXPECT_EQ(gLevelParseReport.complete, 1);
    EXPECT_EQ(gWallCount, 4);
    EXPECT_EQ(ListLength(gMarkers), 1);
}

TEST_F(LevelTest, GateOrderFromTheRaceBlock) {
    LevelFile f = SmallLevel(1);
    ASSERT_EQ(Parse(Encode(f)), 1);
    EXPECT_EQ(gGatesPerLap, 2);
    EXPECT_EQ(gGateOrder[0], 5);
    EXPECT_EQ(gGateOrder[1], 4);
    EXPECT_EQ(gGameMode, 1);
    ClearLevel();

    // A count of 0 does not mean a lap without gates: the parse falls back to three gates in the
    // order 1, 2, 3.
    f.header.gatesPerLap = 0;
    ASSERT_EQ(Parse(Encode(f)), 1);
    EXPECT_EQ(gGatesPerLap, 3);
    EXPECT_EQ(gGateOrder[0], 1);
    EXPECT_EQ(gGateOrder[1], 2);
    EXPECT_EQ(gGateOrder[2], 3);
}

TEST_F(LevelTest, NetworkPlayTakesTheLobbysTimeOrLaps) {
    gNetworkPlay = 1;
    gNetTimeLimit = 8;
    gNetLaps = 7;
    gGameMode = 2;
    LevelFile war = SmallLevel(2);
    ASSERT_EQ(Parse(Encode(war)), 1);
    // The lobby's limit is scaled by 3600: 8 x 3600 = 28800.
    EXPECT_EQ(gTimeLimit, 28800);
    ClearLevel();
    gNetTimeLimit = 0x7FFFFFFF; // a stored setting beyond any match length
    ASSERT_EQ(Parse(Encode(war)), 1);
    // 0x7FFFFFFF x 3600 does not fit in 32 bits, so the limit is held at the maximum instead of
    // wrapping round to a short or negative time.
    EXPECT_EQ(gTimeLimit, INT32_MAX);
    ClearLevel();

    gGameMode = 1;
    // A value no race would set. It must come through unchanged, because a race takes its laps
    // from the lobby and its qualifying time from the file but leaves the time limit alone.
    gTimeLimit = 1;
    LevelFile race = SmallLevel(1);
    race.header.qualifyingTime = 4000;
    ASSERT_EQ(Parse(Encode(race)), 1);
    EXPECT_EQ(gLaps, 7);
    EXPECT_EQ(gQualifyingTime, 4000);
    EXPECT_EQ(gTimeLimit, 1);
}

TEST_F(LevelTest, TagsAreReadAsWordsAndAWrongByteOrderStopsWithAReport) {
    LevelFile f = SmallLevel(0);
    f.records.resize(1); // the arena only
    std::vector<uint8_t> bytes = Encode(f);
    // Encode puts a header before the records, so a bare wall record is made by encoding a level
    // that holds just the wall and dropping as many bytes as an empty level takes.
    std::vector<uint8_t> wall = Encode([] {
        LevelFile w;
        w.records.push_back(WallFrom(1, 1, 50, 1));
        return w;
    }());
    size_t headerSize = Encode(LevelFile{}).size();
    std::vector<uint8_t> wallRecord(wall.begin() + long(headerSize), wall.end());
    // A tag is a 32-bit word stored low byte first, so the "wall" tag lies in the file as "llaw".
    ASSERT_EQ(std::memcmp(wallRecord.data(), "llaw", 4), 0);

    std::vector<uint8_t> good = bytes;
    good.insert(good.end(), wallRecord.begin(), wallRecord.end());
    ASSERT_EQ(Parse(good), 1);
    EXPECT_EQ(gWallCount, 1);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
    ClearLevel();

    std::vector<uint8_t> reversed = good;
    // The appended record's tag starts at bytes.size(). Spelled forwards in the file it reads back
    // as "llaw", which is no known tag; the parse stops there, makes no wall and gives the tag's
    // own offset as stopOffset.
    std::memcpy(reversed.data() + bytes.size(), "wall", 4);
    port::win32::ResetShownBoxes();
    ASSERT_EQ(Parse(reversed), 1);
    EXPECT_EQ(gWallCount, 0);
    EXPECT_EQ(gLevelParseReport.unknownTag, 1);
    EXPECT_EQ(gLevelParseReport.stopOffset, int32_t(bytes.size()));
    // One line naming the file and the offset, in the report and on standard error; no box.
    ASSERT_EQ(gLevelParseReport.messages.size(), 1u);
    const std::string line =
        "test.dat: unknown record tag \"llaw\" at offset " + std::to_string(bytes.size());
    EXPECT_EQ(ReportLinesWith(line.c_str()), 1) << gLevelParseReport.messages[0];
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
}

// Each damaged file gives one line in the level report (and on standard error), never a
// box, and never more than it holds; values outside the tables refuse their record only.
TEST_F(LevelTest, TruncatedAndGarbledFiles) {
    const std::vector<uint8_t> good = Encode(SmallLevel(1));
    const size_t headerSize = 44; // four words, the race block with two gates, sky, theme
    // Skips the 4-byte tag and the 24 bytes of fields before the cells. The grid's width and
    // height are among those fields, 12 and 16 bytes after the tag.
    const size_t cells = headerSize + 4 + 24; // the arena's first cell
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int parsed;
        const char* message; // part of the report's one line; null for none
        int complete;
        int walls;
    };
    // The level ends with a 68-byte start marker. Cutting exactly that much stops between records
    // and counts as complete; 30 bytes more reaches into the fourth wall, so three walls are left.
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
    LevelFile badMode = SmallLevel(1);
    badMode.header.mode = 7; // no mode block is written or read
    LevelFile badCircuit = SmallLevel(1);
    // The circuit index belongs to the extended block, which is written when this flag is set;
    // without it the -2 would not reach the file.
    badCircuit.header.flags = 1;
    badCircuit.header.circuitIndex = -2;
    LevelFile manyGates = SmallLevel(1);
    manyGates.header.gatesPerLap = 33; // the 33rd number is written as 0 and dropped
    for (int i = 0; i < 32; ++i) manyGates.header.gateOrder[i] = i + 1;
    // The small level's grid is 2 x 2. A 7 x 7 grid with all its 49 cells, and a grid of
    // width 0 with none.
    std::vector<uint8_t> bigGrid = good;
    port::WriteLe32(bigGrid.data() + headerSize + 4 + 12, 7);
    port::WriteLe32(bigGrid.data() + headerSize + 4 + 16, 7);
    // The 2 x 2 grid has 4 cells in 16 bytes. Adding 45 cells after them makes the 49 that 7 x 7
    // announces, so the walls still begin where the parser looks for the next tag.
    bigGrid.insert(bigGrid.begin() + long(cells + 16), 45 * 4, 0);
    std::vector<uint8_t> noGrid = good;
    port::WriteLe32(noGrid.data() + headerSize + 4 + 12, 0);
    // 0 x 2 gives no cells, so the four old ones must go, or the parser would take them for the
    // next record's tag.
    noGrid.erase(noGrid.begin() + long(cells), noGrid.begin() + long(cells + 16));
    std::vector<uint8_t> badFlail;
    {
        LevelFile ok = SmallLevel(1);
        ok.records.push_back(FlailRecord{});
        // The flail is the last record, and its layout is the first of its last five words, 20
        // bytes before the end.
        badFlail = Encode(ok);
        // Layout -1 gives no arm count: where the record ends is unknown. A wall follows.
        port::WriteLe32(badFlail.data() + badFlail.size() - 20, uint32_t(-1));
        LevelFile walled = ok;
        walled.records.push_back(WallFrom(1, 1, 50, 1));
        const std::vector<uint8_t> more = Encode(walled);
        // Both levels match up to the wall in length, so what lies beyond badFlail's size is the
        // wall record alone. It must not be made: the expected count stays at 4.
        badFlail.insert(badFlail.end(), more.begin() + long(badFlail.size()), more.end());
    }

    // Parse returns 0 when the header itself is cut; a later cut returns 1 with complete at 0 and
    // keeps what was already made. Header cuts report where the bytes end, such as 20 or 30, while
    // record cuts report where the record starts: 46 and 54 bytes both give 44.
    const Case cases[] = {
        {"empty file", {}, 0, "ends inside its header at offset 0", 0, 0},
        {"cut in the mode block", cut(20), 0, "ends inside its header at offset 20", 0, 0},
        {"cut in the gate order", cut(30), 0, "ends inside its header at offset 30", 0, 0},
        {"cut in a record tag", cut(headerSize + 2), 1, "ends inside a record tag at offset 44", 0,
         0},
        {"cut in the arena record", cut(headerSize + 10), 1,
         "ends inside the \"aren\" record at offset 44", 0, 0},
        {"cut in the last wall", cut(good.size() - 68 - 30), 1, "\"wall\" record at offset", 0, 3},
        {"cut between records", cut(good.size() - 68), 1, nullptr, 1, 4},
        {"mode outside 0-2", Encode(badMode), 1, nullptr, 1, 4},
        {"negative circuit", Encode(badCircuit), 1, nullptr, 1, 4},
        {"33 gates per lap", Encode(manyGates), 1, "33 gates per lap do not fit in 32", 1, 4},
        {"grid of 49 cells", bigGrid, 1,
         "arena grid 7 x 7 does not fit in 36 cells; the level goes on", 1, 4},
        {"grid without width", noGrid, 1, "arena grid 0 x 2", 1, 4},
        {"flail layout -1", badFlail, 1, "flail layout -1 gives no arm count; the level ends there",
         0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port::win32::ResetShownBoxes();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Parse(c.bytes), c.parsed);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(port::win32::ShownBoxCount(), 0);
        if (c.message) {
            ASSERT_EQ(gLevelParseReport.messages.size(), 1u) << errors;
            EXPECT_EQ(ReportLinesWith(c.message), 1) << gLevelParseReport.messages[0];
            // Compared as a whole, so a second line on standard error fails the case too.
            EXPECT_EQ(errors, gLevelParseReport.messages[0] + "\n");
            EXPECT_NE(errors.find("test.dat"), std::string::npos);
        } else {
            EXPECT_TRUE(gLevelParseReport.messages.empty());
            EXPECT_EQ(errors, "");
        }
        EXPECT_EQ(gLevelParseReport.complete, c.complete);
        EXPECT_EQ(gWallCount, c.walls);
        ClearLevel();
    }
    // What the kept header values say.
    ASSERT_EQ(Parse(Encode(badMode)), 1);
    EXPECT_EQ(gGameMode, 7);
    ClearLevel();
    ASSERT_EQ(Parse(Encode(manyGates)), 1);
    // The count is lowered along with the list, so the last valid index is 31.
    EXPECT_EQ(gGatesPerLap, 32);
    EXPECT_EQ(gGateOrder[31], 32);
    ClearLevel();
}

TEST_F(LevelTest, ShortRecordFieldsKeepTheirDefaults) {
    LevelFile f = SmallLevel(0);
    f.records.resize(1);
    MarkerRecord start;
    start.kind = 0;
    start.position = Vec3{30, 40, 0};
    start.riderType = 5;
    start.cycleType = 3;
    f.records.push_back(start);
    std::vector<uint8_t> bytes = Encode(f);
    // The cycle type lies in the lost 24 bytes, so the encoded 3 gives way to the default -1,
    // while rider type 5 comes before the cut and is kept. The marker is still made.
    bytes.resize(bytes.size() - 4 * 6); // lose the personality and what follows
    ASSERT_EQ(Parse(bytes), 1);
    EXPECT_EQ(gLevelParseReport.shortRecord, 1);
    StartMarker* marker = Marker::FindFirst(kMarkerStart, 0)->AsStart();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->riderType, 5);
    EXPECT_EQ(marker->cycleType, -1);
    EXPECT_EQ(marker->direction, 1);
    EXPECT_EQ(marker->startGate, 0);
}

TEST_F(LevelTest, WrongVersionEndsTheProgram) {
    std::vector<uint8_t> bytes = Encode(SmallLevel(0));
    // The version is the first word of the file.
    port::WriteLe32(bytes.data(), 3);
    // Every box of the dying program names its icon, so the version box must be a stop box.
    port::win32::SetBoxObserver([](const port::win32::ShownBox& box) {
        // The mask keeps the icon bits of the box type; the button bits would otherwise spoil the
        // comparison.
        bool stop = (box.type & 0xF0u) == port::win32::MB_ICONSTOP;
        std::fprintf(stderr, "<%s icon: %s>\n", stop ? "stop" : "other", box.text.c_str());
    });
    // The parse runs in a child process because it ends the program. The pattern is matched
    // against the child's standard error, which is why the observer prints the box there.
    EXPECT_EXIT(Parse(bytes), ::testing::ExitedWithCode(255),
                "<stop icon: Level file test.dat has version 3");
    port::win32::SetBoxObserver(nullptr);
}

TEST_F(LevelTest, FileNamesByModeCircuitAndLevel) {
    char name[32];
    // After the buffer come mode, circuit, level and the network flag. Circuit 2 is written as 01,
    // one less, but level 3 as 03.
    ASSERT_TRUE(MakeLevelFileName(name, sizeof name, 1, 2, 3, 0));
    EXPECT_STREQ(name, "rr0103.dat");
    // A network name carries the level number but no circuit.
    ASSERT_TRUE(MakeLevelFileName(name, sizeof name, 0, 1, 1, 1));
    EXPECT_STREQ(name, "mprb01.dat");
    EXPECT_FALSE(MakeLevelFileName(name, sizeof name, 4, 1, 1, 0));
    EXPECT_FALSE(MakeLevelFileName(name, sizeof name, -1, 1, 1, 0));
    EXPECT_FALSE(MakeLevelFileName(name, sizeof name, 0, 0, 1, 0));
    // "rb0001.dat" takes 11 bytes with its terminator, so a buffer of 6 is refused rather than
    // given a shortened name.
    EXPECT_FALSE(MakeLevelFileName(name, 6, 0, 1, 1, 0));
}

TEST_F(LevelTest, LoadLevelOpensTheTrainingFileOrTheNetworkFile) {
    LevelFile f = SmallLevel(0);
    f.header.flags = 1;
    f.header.circuitIndex = 4;
    WriteLevelFile("rb0001.dat", Encode(f));
    WriteLevelFile("mprb01.dat", Encode(f));

    LoadLevel(0, 0, 1, 1, 0, 0);
    EXPECT_STREQ(gLevelFileName, "rb0001");
    EXPECT_EQ(gTraining, 1);
    // Here the circuit argument 1 gives index 0 and the file's 4 is passed over. The network load
    // below has the same arguments, yet takes the file's circuit, 4 becoming index 3.
    EXPECT_EQ(gCircuitIndex, 0);
    EXPECT_EQ(gLevelLoaded, 1);
    EXPECT_EQ(gWallCount, 4);
    UnloadLevel(0);
    EXPECT_EQ(gLevelLoaded, 0);
    EXPECT_EQ(gWallCount, 0);
    EXPECT_EQ(gArena, nullptr);
    EXPECT_EQ(gLevelFileName, nullptr);

    gNetworkPlay = 1;
    LoadLevel(0, 0, 1, 1, 0, 0);
    EXPECT_STREQ(gLevelFileName, "mprb01");
    EXPECT_EQ(gCircuitIndex, 3);
    EXPECT_EQ(gTraining, 0);
}

TEST_F(LevelTest, MissingFileBuildsTheDefaultLevelAtPositiveCoordinates) {
    LoadLevel(0, 2, 3, 9, 0, 0);
    EXPECT_STREQ(gLevelFileName, "default");
    EXPECT_EQ(ListLength(gMarkers), 1);
    EXPECT_EQ(ListLength(gRockets), 1);
    EXPECT_EQ(gWallCount, 4);
    EXPECT_NE(gArena, nullptr);
    for (ListNode* node = gWalls.head; node; node = node->next) {
        auto* wall = static_cast<Wall*>(node);
        // The box's lowest corner is tested, so the whole wall has to lie above zero.
        EXPECT_GT(wall->segment->box.minX, 0.0f);
        EXPECT_GT(wall->segment->box.minY, 0.0f);
    }
    StartMarker* marker = Marker::FindFirst(0, 0)->AsStart();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->used, 1);
}

// A mode with no file name prefix (a level file may leave any mode in gGameMode) loads the
// default level with a line on standard error; no box stops the loading.
TEST_F(LevelTest, AModeWithoutFileNamesLoadsTheDefaultLevelWithoutABox) {
    port::win32::ResetShownBoxes();
    ::testing::internal::CaptureStderr();
    LoadLevel(0, 7, 1, 1, 0, 0);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(gLevelFileName, "default");
    EXPECT_EQ(gWallCount, 4);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
    EXPECT_NE(errors.find("No level file for mode 7"), std::string::npos) << errors;
}

// The default level always parks one cycle, beside the start point, where a player's own
// cycle is put; no computer rider is placed there.
TEST_F(LevelTest, DefaultLevelParksACycleBesideThePlayersStart) {
    // The globals set below point at this local record and at a rider the test owns, so both must
    // be cleared before the test returns.
    PlayerRecord record;
    Rider* rider = new Rider(0, Vec3{}, 0.0f, 1);
    gPlayerOneRecord = &record;
    gLocalRider = rider;
    LoadLevel(0, 0, 1, 9, 0, 0);
    ASSERT_EQ(ListLength(gRockets), 2);
    EXPECT_EQ(ListLength(gRiders), 1);
    StartMarker* marker = Marker::FindFirst(0, 0)->AsStart();
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(rider->rocket, nullptr);
    Rocket* parked = nullptr;
    for (ListNode* node = gRockets.head; node; node = node->next) {
        Rocket* rocket = AsRocket(static_cast<GameObject*>(node));
        // The parked cycle is found by ruling out the player's own, so the order of the list does
        // not matter.
        if (rocket != rider->rocket) parked = rocket;
    }
    ASSERT_NE(parked, nullptr);
    EXPECT_EQ(parked->rider, nullptr);
    EXPECT_FLOAT_EQ(parked->position.x, marker->position.x + kDefaultLevelParkingOffset);
    EXPECT_FLOAT_EQ(parked->position.y, marker->position.y);
    EXPECT_GE(Vec3Distance(parked->position, rider->rocket->position), 7.0f);
    // Unloading comes first, while the rider still exists, and must not delete it: the test does
    // that itself at the end.
    UnloadLevel(0);
    gPlayerOneRecord = nullptr;
    gLocalRider = nullptr;
    delete rider;
}

// The objects of an unloaded level leave nothing in the replay window: it belongs to the next
// match, which keeps recording.
TEST_F(LevelTest, UnloadingWritesNothingIntoTheReplayWindow) {
    LevelFile f = SmallLevel(0);
    BombRecord bomb;
    bomb.position = Vec3{50, 50, 0};
    f.records.push_back(bomb);
    WriteLevelFile("rb0001.dat", Encode(f));
    ReplayRecorder live;
    ReplayRecorder* const savedRecorder = gReplayRecorder;
    // The recorder is a local object, so the saved pointer has to be put back before it goes out
    // of scope.
    gReplayRecorder = &live;
    live.recording = 1;
    LoadLevel(0, 0, 1, 1, 0, 0);
    ASSERT_EQ(ListLength(gBombs), 1);
    // The bomb must have a model, so that the unload has one to remove while recording is on.
    ASSERT_NE(static_cast<Bomb*>(gBombs.head)->model, nullptr);
    UnloadLevel(0);
    EXPECT_EQ(ListLength(gBombs), 0);
    EXPECT_EQ(live.eventQueue.Count(), 0);
    EXPECT_EQ(live.dataQueue.Count(), 0);
    EXPECT_EQ(live.recording, 1);
    live.Clear();
    gReplayRecorder = savedRecorder;
}

TEST_F(LevelTest, WallTextureSetAndSky) {
    // Override 5 gives set 4, but override 4 gives 0, so the result is not simply one less than
    // the override.
    gWallThemeOverride = 4;
    EXPECT_EQ(ChooseWallTextureSet(), 0);
    gWallThemeOverride = 5;
    EXPECT_EQ(ChooseWallTextureSet(), 4);
    // With 0 there is no override and the circuit decides. Circuit index 3 gives the same set in
    // all three modes.
    gWallThemeOverride = 0;
    gCircuitIndex = 3;
    for (int mode = 0; mode < 3; ++mode) {
        gGameMode = mode;
        EXPECT_EQ(ChooseWallTextureSet(), 2);
    }
    gCircuitIndex = 5;
    gGameMode = 1;
    EXPECT_EQ(ChooseWallTextureSet(), 1);

    // Sky override 20 gives 19, while 12 is returned as it is.
    gSkyOverride = 20;
    gGameMode = 2;
    gCircuitIndex = 3;
    EXPECT_EQ(ChooseSkyIndex(), 19);
    gSkyOverride = 12;
    EXPECT_EQ(ChooseSkyIndex(), 12);
    gSkyOverride = 0;
    gCircuitIndex = 40; // never a table index beyond the table
    EXPECT_EQ(ChooseSkyIndex(), 4);
}

TEST_F(LevelTest, BillboardsAreOfAcceptedEntries) {
    for (uint32_t salt = 0; salt < 200; ++salt) {
        // Six of the 25 entries are barred, which leaves 19 that may come back for a salt.
        int32_t billboard = ChooseBillboard(salt);
        ASSERT_GE(billboard, 1);
        ASSERT_LE(billboard, 25);
        // Entries 3-5, 9, 19 and 22 are never shown.
        for (int never : {3, 4, 5, 9, 19, 22}) EXPECT_NE(billboard, never);
        EXPECT_NE(gBillboardAnnouncement, 0);
    }
}

TEST_F(LevelTest, GatesAreBuiltWithTheirPillarsAndKeepTheirPopWall) {
    LevelFile f = SmallLevel(1);
    GateRecord gate;
    gate.type = 3;
    gate.number = 4;
    gate.pillarA.position = Vec3{100, 100, 0};
    gate.pillarB.position = Vec3{110, 100, 0};
    gate.popWall.mode = -1;
    gate.popWall.fallRate = -0.25f;
    f.records.push_back(gate);
    GateRecord single;
    single.type = 10;
    single.number = 5;
    f.records.push_back(single);
    ASSERT_EQ(Parse(Encode(f)), 1);
    EXPECT_EQ(gLevelParseReport.complete, 1);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
    EXPECT_EQ(ListLength(gGates), 2);
    // Two pillars from the type 3 gate and one from the type 10 gate.
    EXPECT_EQ(ListLength(gPillars), 3);
    ASSERT_NE(Gate::FindByNumber(4), nullptr);
    EXPECT_NE(Gate::FindByNumber(4)->pillarB, nullptr);
    EXPECT_EQ(Gate::FindByNumber(5)->pillarB, nullptr);
    EXPECT_EQ(Gate::FindByNumber(4)->pillarA->owner, Gate::FindByNumber(4));
    // A type 3-5 gate holds the pop-up wall of its record, with the record's own timings.
    ASSERT_EQ(ListLength(gPopWalls), 1);
    ASSERT_NE(Gate::FindByNumber(4)->popWall, nullptr);
    EXPECT_EQ(Gate::FindByNumber(4)->popWall->fallRate, -0.25f);
    EXPECT_EQ(Gate::FindByNumber(5)->popWall, nullptr);
}

TEST_F(LevelTest, NestedTagMismatchIsAnAssertionAndTheRecordIsReadAnyway) {
    LevelFile f = SmallLevel(1);
    f.records.resize(1);
    GateRecord gate;
    gate.type = 10;
    f.records.push_back(gate);
    std::vector<uint8_t> bytes = Encode(f);
    // The nested "pill" tag follows the gate's 32 bytes after its own tag.
    size_t nested = bytes.size() - 20 - 4;
    ASSERT_EQ(std::memcmp(bytes.data() + nested, "llip", 4), 0);
    std::memcpy(bytes.data() + nested, "xxxx", 4);
    ASSERT_EQ(Parse(bytes), 1);
    // Unlike an unknown tag between records, a wrong nested tag does not stop the parse: it raises
    // a box, and the pillar's fields are read from the same place as usual.
    EXPECT_TRUE(LastBoxMentions("gate, line 173"));
    EXPECT_EQ(ListLength(gGates), 1);
    EXPECT_EQ(gLevelParseReport.complete, 1);
}
