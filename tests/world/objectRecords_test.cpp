#include "world/levelFixture.h"

#include "platform/core/settings.h"
#include "platform/core/stream.h"
#include "port/win32/messageBox.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/flail.h"
#include "world/gate.h"
#include "world/goal.h"
#include "world/painter.h"
#include "world/pillar.h"
#include "world/popwall.h"
#include "world/wall.h"

#include <functional>

namespace {

bool LastBoxMentions(const std::string& text) {
    int n = port::win32::ShownBoxCount();
    return n > 0 && port::win32::GetShownBox(n - 1).text.find(text) != std::string::npos;
}

void PutWord(std::vector<uint8_t>& bytes, size_t fromEnd, int32_t value) {
    EncodeWord32(uint32_t(value), bytes.data() + bytes.size() - fromEnd);
}

} // namespace

using ObjectRecordsTest = LevelTest;

// Values that index the objects' tables are refused through the loader's report: the
// record makes nothing and the rest of the file is ignored.
TEST_F(ObjectRecordsTest, KindsOutsideTheirTablesRefuseTheRecord) {
    DispenserRecord dispenser;
    dispenser.bombKind = 3;
    GateRecord gate;
    gate.type = 10;
    GateRecord cables;
    cables.type = 2;
    HarpoonRecord turretOnDispenser;
    turretOnDispenser.kind = 2;
    PillarRecord mounted;
    mounted.mounts = 1;
    mounted.turrets[0] = turretOnDispenser;
    PainterRecord booth;
    booth.coatSpec = 0x0100;
    const struct {
        const char* what;
        LevelRecord record;
        size_t fromEnd; // where the patched word lies, counted from the end of the file
        int32_t value;
        const char* message;
        IntrusiveList<ListNode>* list;
    } cases[] = {
        {"bomb kind", BombRecord{}, 8, 12, "bomb kind 12 is not 0-9", &gBombs},
        {"negative bomb kind", BombRecord{}, 8, -1, "bomb kind -1 is not 0-9", &gBombs},
        {"goal size", GoalRecord{}, 8, 3, "goal size 3 is not 0-2", &gGoals},
        {"pillar type", PillarRecord{}, 8, 7, "pillar type 7 is not 0-6", &gPillars},
        {"dispenser bomb kind", dispenser, 16, 10, "dispenser bomb kind 10 is not 0-9",
         &gDispensers},
        // The pillar of a one-pillar gate: type, then mounts end the file.
        {"gate pillar type", gate, 8, -3, "pillar type -3 is not 0-6", &gGates},
        // The last of a cable gate's three cable kinds.
        {"gate cable kind", cables, 4, 12, "gate cable kind 12 is not 0-11", &gGates},
        // The dispenser under a turret on a pillar mount.
        {"turret's dispenser kind", mounted, 16, 40, "dispenser bomb kind 40", &gPillars},
        // A pop-up wall's type; mode, start offset and trigger speed follow it.
        {"pop wall type", PopWallRecord{}, 16, 5, "pop wall type 5 is not 0-4", &gPopWalls},
        {"negative pop wall type", PopWallRecord{}, 16, -1, "pop wall type -1 is not 0-4",
         &gPopWalls},
        // A booth's coat spec: seven fields follow it.
        {"booth without coats", booth, 28, 0x0801, "coat booth spec 2049 has no coat", &gPainters},
        {"booth variant", booth, 28, 0x0103, "coat booth spec 259 has no coat", &gPainters},
        // A one-arm flail: layout, flags, weight kind, then the arm's height and hang.
        {"flail layout", FlailRecord{}, 20, 3, "flail layout 3 is not 0-2", &gFlails},
        {"flail weight kind", FlailRecord{}, 12, 10, "flail weight kind 10 is not 0-9", &gFlails},
    };
    const uint16_t savedOptions = gOptionFlags;
    gOptionFlags |= kOptionFlails;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        port::win32::ResetShownBoxes();
        LevelFile f = SmallLevel(2);
        f.records.push_back(c.record);
        std::vector<uint8_t> bytes = Encode(f);
        PutWord(bytes, c.fromEnd, c.value);
        ASSERT_EQ(Parse(bytes), 1);
        EXPECT_EQ(gLevelParseReport.complete, 0);
        EXPECT_GT(gLevelParseReport.stopOffset, 0);
        EXPECT_TRUE(LastBoxMentions(c.message)) << port::win32::GetShownBox(0).text;
        EXPECT_EQ(ListLength(*c.list), 0);
        EXPECT_EQ(gWallCount, 4); // the records before it were made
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
    EXPECT_TRUE(LastBoxMentions("ends inside the \"disp\" record"));
}
