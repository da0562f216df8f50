#include "world/levelFixture.h"

#include "match/harpoon.h"
#include "platform/core/settings.h"
#include "platform/core/stream.h"
#include "port/byteOrder.h"
#include "port/win32/messageBox.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/flail.h"
#include "world/frontServices.h"
#include "world/gate.h"
#include "world/goal.h"
#include "world/painter.h"
#include "world/pillar.h"
#include "world/popwall.h"
#include "world/wall.h"

#include <functional>

namespace {

// The level report's lines that hold the text.
int ReportLinesWith(const std::string& text) {
    int n = 0;
    for (const std::string& line : gLevelParseReport.messages)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

// The bytes of one wall record, tag first.
std::vector<uint8_t> WallRecordBytes() {
    LevelFile f;
    f.records.push_back(WallFrom(1, 1, 50, 1));
    std::vector<uint8_t> all;
    std::string error;
    EXPECT_TRUE(f.Encode(&all, &error)) << error;
    std::vector<uint8_t> header;
    EXPECT_TRUE(LevelFile{}.Encode(&header, &error)) << error;
    return std::vector<uint8_t>(all.begin() + long(header.size()), all.end());
}

void PutWord(std::vector<uint8_t>& bytes, size_t fromEnd, int32_t value) {
    port::WriteLe32(bytes.data() + bytes.size() - fromEnd, uint32_t(value));
}

} // namespace

using ObjectRecordsTest = LevelTest;

// Values that would index the objects' tables out of bounds refuse their record: it makes
// nothing, one line of the loader's report (and standard error, no box) names it, and the
// records after it are made.
TEST_F(ObjectRecordsTest, KindsOutsideTheirTablesRefuseTheRecordOnly) {
    DispenserRecord dispenser;
    dispenser.bombKind = 3;
    GateRecord cables;
    cables.type = 2;
    HarpoonRecord turretOnDispenser;
    turretOnDispenser.kind = 2;
    PillarRecord mounted;
    mounted.mounts = 1;
    mounted.turrets[0] = turretOnDispenser;
    PainterRecord booth;
    booth.coatSpec = 0x0100;
    DispenserRecord launcher;
    launcher.mode = INT32_MIN; // negative: the four launch values follow, no first delay
    const struct {
        const char* what;
        LevelRecord record;
        size_t fromEnd; // where the patched word lies, counted from the end of the record
        int32_t value;
        const char* message;
        IntrusiveList<ListNode>* list; // stays empty
    } cases[] = {
        {"bomb kind", BombRecord{}, 8, 12, "bomb kind 12 is not 0-9", &gBombs},
        {"negative bomb kind", BombRecord{}, 8, -1, "bomb kind -1 is not 0-9", &gBombs},
        {"goal size", GoalRecord{}, 8, 3, "goal size 3 is not 0-2", &gGoals},
        {"dispenser bomb kind", dispenser, 16, 10, "dispenser bomb kind 10 is not 0-9",
         &gDispensers},
        {"launcher bomb kind", launcher, 32, 11, "dispenser bomb kind 11 is not 0-9", &gDispensers},
        // The last of a cable gate's three cable kinds: neither the gate nor its pillars.
        {"gate cable kind", cables, 4, 12, "gate cable kind 12 is not 0-11", &gGates},
        // The dispenser under a turret on a pillar mount: the pillar stands without it.
        {"turret's dispenser kind", mounted, 16, 40, "dispenser bomb kind 40", &gHarpoonTurrets},
        // A pop-up wall's type; mode, start offset and trigger speed follow it.
        {"pop wall type", PopWallRecord{}, 16, 5, "pop wall type 5 is not 0-4", &gPopWalls},
        {"negative pop wall type", PopWallRecord{}, 16, -1, "pop wall type -1 is not 0-4",
         &gPopWalls},
        // A booth's coat spec: seven fields follow it.
        {"booth without coats", booth, 28, 0x0801, "coat booth spec 2049 has no coat", &gPainters},
        {"booth variant", booth, 28, 0x0103, "coat booth spec 259 has no coat", &gPainters},
        // A one-arm flail: layout, flags, weight kind, then the arm's height and hang.
        {"flail weight kind", FlailRecord{}, 12, 10, "flail weight kind 10 is not 0-9", &gFlails},
    };
    const uint16_t savedOptions = gOptionFlags;
    gOptionFlags |= kOptionFlails;
    const std::vector<uint8_t> wall = WallRecordBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        port::win32::ResetShownBoxes();
        LevelFile f = SmallLevel(2);
        f.records.push_back(c.record);
        std::vector<uint8_t> bytes = Encode(f);
        PutWord(bytes, c.fromEnd, c.value);
        bytes.insert(bytes.end(), wall.begin(), wall.end());
        ASSERT_EQ(Parse(bytes), 1);
        EXPECT_EQ(gLevelParseReport.complete, 1);
        EXPECT_EQ(gLevelParseReport.refusedRecords, 1);
        ASSERT_EQ(gLevelParseReport.messages.size(), 1u);
        EXPECT_EQ(ReportLinesWith(c.message), 1) << gLevelParseReport.messages[0];
        EXPECT_EQ(ReportLinesWith("the level goes on"), 1);
        EXPECT_EQ(port::win32::ShownBoxCount(), 0);
        EXPECT_EQ(ListLength(*c.list), 0);
        EXPECT_EQ(gWallCount, 5); // the records before it and the wall after it were made
        if (c.list == &gHarpoonTurrets) {
            ASSERT_EQ(ListLength(gPillars), 1);
            EXPECT_EQ(static_cast<Pillar*>(gPillars.head)->mounts, 0);
        }
        ClearLevel();
    }
    gOptionFlags = savedOptions;
}

// Values outside the tables that the level file gives a meaning are kept: a pillar of another
// type is plain (kind 101) and its gate stands; a flail of another layout has four arms, its
// record holding 1 << layout of them.
TEST_F(ObjectRecordsTest, ValuesWithAMeaningOutsideTheTablesAreKept) {
    const uint16_t savedOptions = gOptionFlags;
    gOptionFlags |= kOptionFlails;
    const std::vector<uint8_t> wall = WallRecordBytes();
    GateRecord onePillar;
    onePillar.type = 10;
    onePillar.position = Vec3{100, 100, 0};
    onePillar.pillarA.position = Vec3{100, 100, 0};
    GateRecord twoPillars;
    twoPillars.position = Vec3{105, 100, 0};
    twoPillars.pillarA.position = Vec3{100, 100, 0};
    twoPillars.pillarB.position = Vec3{110, 100, 0};
    FlailRecord four;
    four.layout = 2;
    four.position = Vec3{200, 200, 0};
    for (int i = 0; i < 4; ++i) four.armHeights[i] = 1.0f + float(i);
    const struct {
        const char* what;
        LevelRecord record;
        size_t fromEnd;
        int32_t value;
        std::vector<uint8_t> extra; // appended to the record (a longer flail's arms)
        int gates, pillars, flails;
    } cases[] = {
        {"pillar type 7", PillarRecord{}, 8, 7, {}, 0, 1, 0},
        {"negative pillar type", PillarRecord{}, 8, -3, {}, 0, 1, 0},
        {"one-pillar gate of type 9", onePillar, 8, 9, {}, 1, 1, 0},
        {"pillar B of type 12", twoPillars, 8, 12, {}, 1, 2, 0},
        {"flail layout 2", four, 44, 2, {}, 0, 0, 1},
        {"flail layout 3", four, 44, 3, std::vector<uint8_t>(32, 0), 0, 0, 1},
        {"flail layout 30 cut short", four, 44, 30, {}, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        port::win32::ResetShownBoxes();
        LevelFile f = SmallLevel(1);
        f.records.push_back(c.record);
        std::vector<uint8_t> bytes = Encode(f);
        PutWord(bytes, c.fromEnd, c.value);
        bytes.insert(bytes.end(), c.extra.begin(), c.extra.end());
        const bool cut = c.value == 30; // its arms run past the end of the file
        if (!cut) bytes.insert(bytes.end(), wall.begin(), wall.end());
        ASSERT_EQ(Parse(bytes), 1);
        EXPECT_EQ(gLevelParseReport.refusedRecords, 0);
        EXPECT_EQ(gLevelParseReport.complete, cut ? 0 : 1);
        EXPECT_EQ(gLevelParseReport.messages.size(), cut ? 1u : 0u);
        EXPECT_EQ(port::win32::ShownBoxCount(), 0);
        EXPECT_EQ(gWallCount, cut ? 4 : 5);
        EXPECT_EQ(ListLength(gGates), c.gates);
        EXPECT_EQ(ListLength(gPillars), c.pillars);
        EXPECT_EQ(ListLength(gFlails), c.flails);
        for (ListNode* node = gPillars.head; node; node = node->next) {
            auto* pillar = static_cast<Pillar*>(node);
            if (pillar->type < 0 || pillar->type >= kPillarTypeCount) {
                EXPECT_EQ(pillar->mainModel->kind, 101);
                EXPECT_FLOAT_EQ(pillar->height, 6.0f);
            }
        }
        if (c.flails) {
            auto* flail = static_cast<Flail*>(gFlails.head);
            EXPECT_EQ(flail->ArmCount(), 4);
            for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(flail->armHeights[i], 1.0f + float(i));
        }
        ClearLevel();
    }
    gOptionFlags = savedOptions;
}

TEST_F(ObjectRecordsTest, TruncatedObjectRecordsTakeTheShortPath) {
    LevelFile f = SmallLevel(2);
    DispenserRecord dispenser;
    dispenser.mode = -1; // with the four launch values
    f.records.push_back(dispenser);
    std::vector<uint8_t> bytes = Encode(f);
    bytes.resize(bytes.size() - 6);
    ASSERT_EQ(Parse(bytes), 1);
    EXPECT_EQ(gLevelParseReport.shortRecord, 1);
    EXPECT_EQ(ReportLinesWith("ends inside the \"disp\" record"), 1);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
}
