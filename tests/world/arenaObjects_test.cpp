/*
 * Builds walls, markers, arenas and scenery from records, streams and whole level files, and
 * checks what each one registers with the world. The objects come from CreateFromRecord or
 * CreateFromStream, which return null for input they refuse; on success the object enters global
 * lists, counters and collision volumes, and those are what the tests read. Some tests go through
 * LoadLevel and UnloadLevel instead, to see markers turned into riders and cycles. Global switches
 * such as gExtraScenery change what a record becomes, so they have to be set before the create
 * call.
 */
#include "world/levelFixture.h"

#include "match/rider.h"
#include "match/rocket.h"

#include "front/models/modelInstance.h"
#include "front/view/chaseCamera.h"
#include "platform/core/ptrArray.h"
#include "platform/core/settings.h"
#include "port/win32/messageBox.h"
#include "world/arena.h"
#include "world/collision.h"
#include "world/controller.h"
#include "world/frontServices.h"
#include "world/marker.h"
#include "world/matchServices.h"
#include "world/sceneryBox.h"
#include "world/sceneryObject.h"
#include "world/wall.h"
#include "world/worldFixture.h"

#include <cstring>
#include <utility>

using ArenaObjectsTest = LevelTest;

// The requested height moves to one of the fence's own heights: 3.0 becomes 3.4, 2.0 becomes
// 2.30625, and 5.0 comes down to 4.0.
TEST_F(ArenaObjectsTest, FenceHeightSnapsAndGetsTwoFacesAndPosts) {
    const struct { float top, snapped; } cases[] = {{3.0f, 3.4f}, {2.0f, 2.30625f}, {5.0f, 4.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        Wall* fence = Wall::CreateFromRecord(WallFrom(0, 0, 10, 0, 1, c.top));
        ASSERT_NE(fence, nullptr);
        EXPECT_FLOAT_EQ(fence->top, c.snapped);
        ASSERT_NE(fence->backSegment, nullptr);
        // The record's line lies at y = 0, and the faces stand 0.15 to either side of it, giving
        // the fence a thickness of 0.3.
        EXPECT_FLOAT_EQ(fence->segment->start.y, -0.15f);
        EXPECT_FLOAT_EQ(fence->backSegment->start.y, 0.15f);
        // The faces look away from each other.
        EXPECT_LT(fence->segment->normal.y, 0.0f);
        EXPECT_GT(fence->backSegment->normal.y, 0.0f);
        ASSERT_NE(fence->postA, nullptr);
        ASSERT_NE(fence->postB, nullptr);
        EXPECT_FLOAT_EQ(fence->postB->radius, 0.25f);
        EXPECT_EQ(fence->flags & 0xC, 0xC);
        EXPECT_EQ(CountEntries(gWallVolumes, fence), 2);
        EXPECT_EQ(CountEntries(gObstacleVolumes, fence), 2);
        // Faces and posts are registered separately, two volumes each, and the destructor has to
        // withdraw all four.
        delete fence;
        EXPECT_EQ(CountEntries(gWallVolumes, fence), 0);
        EXPECT_EQ(CountEntries(gObstacleVolumes, fence), 0);
    }
}

// The kind decides whether the record's height counts for collision: kind 0 is given 8 but blocks
// up to 100, kind 12 keeps its 6, and kind 5 has no segment.
TEST_F(ArenaObjectsTest, WallKindsDecideTheirCollision) {
    Wall* plain = Wall::CreateFromRecord(WallFrom(10, 10, 60, 10, 0, 8.0f));
    EXPECT_FLOAT_EQ(plain->segment->topZ, 100.0f);
    EXPECT_EQ(plain->backSegment, nullptr);
    Wall* ghost = Wall::CreateFromRecord(WallFrom(10, 20, 60, 20, 5, 8.0f));
    EXPECT_EQ(ghost->segment, nullptr);
    EXPECT_EQ(CountEntries(gWallVolumes, ghost), 0);
    Wall* tall = Wall::CreateFromRecord(WallFrom(10, 30, 60, 30, 12, 6.0f));
    EXPECT_FLOAT_EQ(tall->segment->topZ, 6.0f);
    // Both ends coincide, so there is no direction to build from. The refused wall is not counted,
    // while the ghost without collision is.
    EXPECT_EQ(Wall::CreateFromRecord(WallFrom(5, 5, 5, 5)), nullptr);
    EXPECT_EQ(gWallCount, 3);
    delete plain;
    delete ghost;
    delete tall;
}

// Kind 150 is stored as 100. Without extra scenery such a wall gets the plain model, variant 0;
// with it, a variant from 101 to 125.
TEST_F(ArenaObjectsTest, BillboardsOnlyWithExtraScenery) {
    Wall* plainBoard = Wall::CreateFromRecord(WallFrom(10, 10, 60, 10, 150));
    EXPECT_EQ(plainBoard->kind, 100);
    ASSERT_NE(plainBoard->model, nullptr);
    EXPECT_EQ(plainBoard->model->variant, 0); // a built model carries the wall kind built
    gExtraScenery = 1;
    Wall* board = Wall::CreateFromRecord(WallFrom(10, 20, 60, 20, 100));
    ASSERT_NE(board->model, nullptr);
    EXPECT_GE(board->model->variant, 101);
    EXPECT_LE(board->model->variant, 125);
    Wall* bare = Wall::CreateFromRecord([] {
        WallRecord w = WallFrom(10, 30, 60, 30);
        w.flags = kWallFlagNoModel;
        return w;
    }());
    // The flag removes the model only; the wall itself is still created.
    EXPECT_EQ(bare->model, nullptr);
    delete plainBoard;
    delete board;
    delete bare;
}

TEST_F(ArenaObjectsTest, StartMarkerFieldsAndSpawning) {
    MarkerRecord record;
    record.kind = 0;
    record.position = Vec3{100, 100, 0};
    record.riderType = -1;
    record.cycleType = 7;
    record.options = 1;
    record.optionWords[2] = 9;
    Marker* marker = Marker::CreateFromRecord(record);
    StartMarker* start = marker->AsStart();
    ASSERT_NE(start, nullptr);
    // The record's cycle type 7 is not accepted and becomes 0, whereas the option words arrive
    // unchanged.
    EXPECT_EQ(start->cycleType, 0);
    EXPECT_EQ(start->optionWords[2], 9);

    start->cycleType = 2;
    // Rider type -1 means no rider, so null is not a failure here: a rocket is created and the
    // marker counts as used.
    EXPECT_EQ(start->SpawnRider(), nullptr); // a parked cycle
    EXPECT_EQ(start->used, 1);
    EXPECT_EQ(ListLength(gRockets), 1);

    MarkerRecord rider = record;
    rider.riderType = 3;
    rider.cycleType = 1;
    rider.flags = kStartFlagWaiting;
    StartMarker* second = Marker::CreateFromRecord(rider)->AsStart();
    Rider* made = second->SpawnRider();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->rocket, nullptr);
    ASSERT_NE(made->controller, nullptr);
    // The waiting flag still yields a complete rider with rocket and controller, but the
    // controller starts disabled.
    EXPECT_EQ(made->controller->enabled, 0);

    MarkerRecord nothing = rider;
    nothing.flags = kStartFlagSpawnNothing;
    StartMarker* third = Marker::CreateFromRecord(nothing)->AsStart();
    EXPECT_EQ(third->SpawnRider(), nullptr);
    // Here null means that nothing was spawned, and the marker stays unused. Callers can tell the
    // two null results apart by this field.
    EXPECT_EQ(third->used, 0);

    MarkerRecord odd;
    odd.kind = 4;
    EXPECT_EQ(Marker::CreateFromRecord(odd), nullptr);
}

// FindStart can return a plain marker that shares the slot number, so its result needs AsStart
// before use as a start. FindStartSlot skips plain markers. A 0 for kind or group matches any
// value.
TEST_F(ArenaObjectsTest, MarkerSearchesNeverTreatAPlainMarkerAsAStart) {
    MarkerRecord plain;
    plain.kind = 1;
    plain.group = 2;
    plain.startSlot = 2;
    Marker* first = Marker::CreateFromRecord(plain);
    MarkerRecord start;
    start.kind = 0;
    start.group = 5;
    start.startSlot = 2;
    Marker* second = Marker::CreateFromRecord(start);

    EXPECT_EQ(Marker::FindStart(0, 0, 2), first); // any kind and group
    EXPECT_EQ(first->AsStart(), nullptr);
    EXPECT_EQ(Marker::FindStartSlot(2), second);
    EXPECT_EQ(Marker::FindFirst(1, 0), first);
    EXPECT_EQ(Marker::FindFirst(0, 5), second);
    EXPECT_EQ(Marker::FindNext(first, 0, 0), second);
    EXPECT_EQ(Marker::FindNext(second, 0, 0), nullptr);
    EXPECT_EQ(Marker::FindStart(0, 0, 3), nullptr);
}

TEST_F(ArenaObjectsTest, PlacingRidersUsesStartMarkersOnly) {
    LevelFile f = SmallLevel(0);
    // Keeps the first record and drops the rest, so the markers added below are the only ones in
    // the level.
    f.records.resize(1);
    MarkerRecord plain;
    plain.kind = 1;
    plain.startSlot = 1;
    f.records.push_back(plain);
    for (int slot = 1; slot <= 3; ++slot) {
        MarkerRecord start;
        start.kind = 0;
        start.startSlot = slot;
        // Slot 3 alone brings a rider, type 4 on cycle type 1. Slots 1 and 2 spawn nothing by
        // themselves, which leaves slot 1 for the player.
        start.riderType = slot == 3 ? 4 : -1;
        start.cycleType = slot == 3 ? 1 : 0;
        start.flags = slot == 3 ? 0 : kStartFlagSpawnNothing;
        f.records.push_back(start);
    }
    WriteLevelFile("rb0101.dat", Encode(f));
    PlayerRecord record;
    record.riderType = 4;
    Rider* player = new Rider(4, Vec3{}, 0.0f, 1);
    gPlayerOneRecord = &record;
    gLocalRider = player;
    LoadLevel(0, 0, 2, 1, 0, 0);
    // The player is not included in this count, but is in gRiders: one placed rider plus the
    // player makes two.
    EXPECT_EQ(gPlacedRiderCount, 1);
    ASSERT_NE(player->rocket, nullptr);
    EXPECT_EQ(player->rocket->position.x, 0.0f);
    EXPECT_EQ(Marker::FindStartSlot(1)->used, 1);
    EXPECT_EQ(ListLength(gRiders), 2);
    EXPECT_NE(gAwayTeam, nullptr);
    EXPECT_NE(gChaseCamera, nullptr);
    EXPECT_EQ(gChaseCamera->target, player);
    UnloadLevel(0);
    EXPECT_EQ(ListLength(gRiders), 1); // the player's rider stays
    // The globals refer to a record on this stack frame and to a rider the test owns, so they are
    // cleared before either goes away.
    gPlayerOneRecord = nullptr;
    gLocalRider = nullptr;
    delete player;
    delete gChaseCamera;
    gChaseCamera = nullptr;
}

// Cell centres lie 250 apart, so the border between cells 0 and 1 is at 125: 124 gives 0 and 126
// gives 1. 1000 would be cell 4 and is held at 3, the last of four; -40 is held at 0.
TEST_F(ArenaObjectsTest, CellIndexRoundsToNearestAndClamps) {
    gArenaGridWidth = 4;
    gArenaGridHeight = 4;
    const struct {
        float c;
        int32_t index;
    } cases[] = {{500, 2}, {620, 2}, {630, 3}, {1000, 3}, {-40, 0}, {0, 0}, {124, 0}, {126, 1}};
    for (const auto& c : cases) EXPECT_EQ(Arena::CellIndex(0, c.c), c.index) << c.c;
    // Axis 1 is limited by the grid height, so with one row each coordinate falls into cell 0.
    gArenaGridHeight = 1;
    EXPECT_EQ(Arena::CellIndex(1, 900), 0);
}

TEST_F(ArenaObjectsTest, ASecondArenaReplacesTheFirst) {
    ArenaRecord a;
    a.gridWidth = 3;
    a.gridHeight = 2;
    // Three columns and i % 3 make a cell's value equal to its column.
    for (int i = 0; i < 6; ++i) a.cells[i] = i % 3;
    int models = LiveModelInstanceCount();
    Arena* first = Arena::CreateFromRecord(a);
    Arena* second = Arena::CreateFromRecord(a);
    EXPECT_EQ(gArena, second);
    EXPECT_NE(first, second);
    // One more model for two created arenas shows that the first arena's model was released.
    EXPECT_EQ(LiveModelInstanceCount(), models + 1);
    EXPECT_EQ(gArenaGridWidth, 3);
    // 900 / 250 rounds to 4, held at column 2 and row 1; cell 1 * 3 + 2 = 5 holds 5 % 3 = 2.
    EXPECT_EQ(GetArenaSurfaceAt(Vec2{900, 900}), 2); // cell (2, 1)
    // Grids that do not fit are refused, also those whose cell count overflows 32 bits.
    for (auto [width, height] : {std::pair{0, 4}, std::pair{4, -1}, std::pair{7, 6},
                                 std::pair{65536, 65536}, std::pair{1, 37}}) {
        // 65536 * 65536 is 2^32, which is 0 in 32 bits and would pass a plain limit check. A
        // refusal has to come before the current arena and its grid size are touched.
        a.gridWidth = width;
        a.gridHeight = height;
        EXPECT_EQ(Arena::CreateFromRecord(a), nullptr) << width << " x " << height;
        EXPECT_EQ(gArena, second);
        EXPECT_EQ(gArenaGridWidth, 3);
    }
}

TEST_F(ArenaObjectsTest, SceneryNameOfSixteenCharactersIsTerminated) {
    LevelFile f = SmallLevel(0);
    f.records.resize(1);
    SceneryRecord gene;
    // Fills the fixed-size field completely, leaving no room for a terminator; the object has to
    // add its own.
    std::memset(gene.modelName, 'q', kModelNameLength);
    f.records.push_back(gene);
    ASSERT_EQ(Parse(Encode(f)), 1);
    auto* object = static_cast<SceneryObject*>(gSceneryObjects.head);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(std::strlen(object->modelName), 16u);
    // No such model exists: the loader reports the name it was given, cut at 16 characters.
    EXPECT_EQ(object->model, nullptr);
    ASSERT_GT(port::win32::ShownBoxCount(), 0);
    EXPECT_NE(port::win32::GetShownBox(port::win32::ShownBoxCount() - 1)
                  .text.find("NIL Clump: " + std::string(16, 'q') + "\n"),
              std::string::npos);
}

TEST_F(ArenaObjectsTest, SceneryBoxSides) {
    SceneryBoxRecord record;
    record.position = Vec3{100, 200, 0};
    SetModelName(record.modelName, "crate");
    // Each bit selects the side of the same index: 4 is bit 2, so only side 2 is registered for
    // collision.
    record.sideFlags = 4;
    gExtraScenery = 1;
    SceneryBox* box = SceneryBox::CreateFromRecord(record);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->registeredSides, 1);
    EXPECT_EQ(CountEntries(gWallVolumes, box), 1);
    ASSERT_NE(gWallVolumes.tail, nullptr);
    const WallSegment* side = gWallVolumes.tail->Wall();
    EXPECT_EQ(side, &box->outline.sides[2]);
    // The outline is 8 x 8 from the position, side 2 along max y.
    EXPECT_FLOAT_EQ(side->start.y, 208.0f);
    EXPECT_FLOAT_EQ(box->outline.sides[0].start.x, 100.0f);
    EXPECT_EQ(gWallModels->IndexOf(box->model), 0);
    delete box;
    EXPECT_EQ(CountEntries(gWallVolumes, box), 0);
    EXPECT_EQ(gWallModels->count, 0);

    record.angles.z = 90.0f;
    record.sideFlags = 1;
    box = SceneryBox::CreateFromRecord(record);
    const WallSegment& turned = box->outline.sides[0];
    // Unturned, side 0 runs from (100, 200) to (108, 200). A quarter turn about the box position
    // swings its end to (100, 208).
    EXPECT_NEAR(turned.end.x, 100.0f, 1e-3f);
    EXPECT_NEAR(turned.end.y, 208.0f, 1e-3f);
    delete box;

    gExtraScenery = 0;
    record.angles.z = 0.0f;
    record.sideFlags = 15;
    // Without extra scenery the null result still has an effect: the record becomes four walls,
    // one for each bit of 15.
    EXPECT_EQ(SceneryBox::CreateFromRecord(record), nullptr);
    EXPECT_EQ(gWallCount, 4);
    EXPECT_EQ(gSceneryBoxes.head, nullptr);

    SetModelName(record.modelName, "");
    EXPECT_EQ(SceneryBox::CreateFromRecord(record), nullptr);
    // With the option flags cleared, even a named box produces neither a box nor walls, and the
    // count stays at 4.
    gOptionFlags = 0;
    SetModelName(record.modelName, "crate");
    EXPECT_EQ(SceneryBox::CreateFromRecord(record), nullptr);
    EXPECT_EQ(gWallCount, 4);
}

TEST_F(ArenaObjectsTest, ReadersTakeTheirRecordFromAStream) {
    auto streamOf = [](auto record) {
        LevelWriter writer;
        record.Transfer(writer);
        std::vector<uint8_t> bytes = writer.Bytes();
        // The extra byte lets Tell show whether a reader stops exactly at the end of its record.
        bytes.push_back(0xAB); // whatever follows the record
        return MemoryStream(bytes);
    };
    MemoryStream wallStream = streamOf(WallFrom(10, 10, 40, 10, 150));
    Wall* wall = Wall::CreateFromStream(&wallStream);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->kind, 100);
    EXPECT_EQ(wallStream.Tell(), 44); // 44 bytes after the tag

    MarkerRecord odd;
    odd.kind = 2;
    MemoryStream markerStream = streamOf(odd);
    EXPECT_EQ(Marker::CreateFromStream(&markerStream), nullptr);
    // The kind is refused as soon as it is read, so the rest of the record remains in the stream.
    EXPECT_EQ(markerStream.Tell(), 4); // only the kind word

    ArenaRecord big;
    big.gridWidth = 6;
    big.gridHeight = 7;
    LevelWriter writer;
    // Only the header is written, with no cells behind it: 6 x 7 = 42 cells must be refused on the
    // grid size alone.
    writer.Vector(big.position);
    for (int32_t word : {6, 7, 0}) writer.Int(word);
    MemoryStream arenaStream(writer.Bytes());
    EXPECT_EQ(Arena::CreateFromStream(&arenaStream), nullptr);
    EXPECT_EQ(gArena, nullptr);
    delete wall;
}

// The two passes differ only in the rider type of the last marker. With no opponent the variant
// becomes 1 and the file's point spread of 2 is dropped to 0; one opponent keeps both as loaded.
TEST_F(ArenaObjectsTest, BallGameWithoutOpponentsBecomesTheSoloVariant) {
    for (int opponents = 0; opponents <= 1; ++opponents) {
        SCOPED_TRACE(opponents);
        LevelFile f = SmallLevel(0);
        f.header.pointSpread = 2;
        // Relies on SmallLevel ending with a marker; std::get throws if the last record has
        // another type.
        auto& start = std::get<MarkerRecord>(f.records.back());
        start.riderType = opponents ? 2 : -1;
        start.cycleType = 0;
        WriteLevelFile("rb0101.dat", Encode(f));
        LoadLevel(0, 0, 2, 1, 0, 0);
        EXPECT_EQ(gBallVariant, opponents ? 0 : 1);
        EXPECT_EQ(gPointSpread, opponents ? 2 : 0);
        EXPECT_EQ(gPlacedRiderCount, opponents);
        EXPECT_EQ(ListLength(gRiders), opponents);
        EXPECT_EQ(ListLength(gRockets), 1); // a parked cycle without a rider
        UnloadLevel(0);
        EXPECT_EQ(ListLength(gRiders), 0);
        EXPECT_EQ(gControllers.head, nullptr);
    }
}
