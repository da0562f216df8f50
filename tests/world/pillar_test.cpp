/*
 * Makes pillars from level records and checks what each type turns into: its height, models,
 * collision entries, spin and effect on a cable. Most tests build the record through one helper
 * and call the pillar's methods directly; the last encodes a whole level and parses it, so the
 * reading of the record is covered too. Pillars hang on the global gPillars list and their volumes
 * on gObstacleVolumes, and the fixture deletes the pillars a test leaves behind.
 */
#include "world/objectsFixture.h"

#include "support/savedGlobals.h"
#include "world/arena.h"
#include "world/cableEnd.h"
#include "world/cableSegment.h"
#include "world/collision.h"
#include "world/frontServices.h"
#include "world/levelFixture.h"
#include "world/pillar.h"
#include "world/wall.h"

namespace {

Pillar* MakePillar(int32_t type, float x = 100, float y = 100, int32_t mounts = 0) {
    PillarRecord record;
    record.position = Vec3{x, y, 0};
    record.type = type;
    record.mounts = mounts;
    return Pillar::CreateFromRecord(record, 0.0f);
}

// Looks an entry up by the address of its volume, so the two cylinders of one pillar can be told
// apart. Gives null when the volume is not listed.
const ColliderEntry* EntryOf(const void* volume) {
    for (ColliderEntry* e = gObstacleVolumes.head; e; e = e->next) {
        if (e->volume == volume) return e;
    }
    return nullptr;
}

} // namespace

using PillarTest = ObjectsTest;

TEST_F(PillarTest, TypesGiveHeightsModelsAndCollision) {
    const struct {
        int32_t type;
        float height;
        int32_t model, base;
        uint32_t phases;
    } cases[] = {
        {0, 6.0f, 101, 110, 0},
        {1, 6.0f, 107, 110, 0},
        {2, 0.5f, 102, 110, 0},
        {3, 6.0f, 103, 109, 0x201},
        {5, 6.0f, 105, 109, 0x201},
        {6, 6.0f, 106, 110, 0},
        // Any other type is a plain pillar showing model kind 101.
        {7, 6.0f, 101, 110, 0},
        {40, 6.0f, 101, 110, 0},
        {-2, 6.0f, 101, 110, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Pillar* pillar = MakePillar(c.type);
        EXPECT_FLOAT_EQ(pillar->height, c.height);
        EXPECT_EQ(pillar->mainModel->kind, c.model);
        EXPECT_EQ(pillar->baseModel->kind, c.base);
        EXPECT_EQ(pillar->phaseFlags, c.phases);
        ASSERT_NE(EntryOf(&pillar->cylinder), nullptr);
        EXPECT_FLOAT_EQ(pillar->cylinder.height, c.height);
        if (c.type == 2) {
            // The short body stops objects and sweeps; a taller cylinder catches flight rays.
            EXPECT_EQ(EntryOf(&pillar->cylinder)->flags, 5u);
            ASSERT_NE(pillar->cableCylinder, nullptr);
            EXPECT_EQ(EntryOf(pillar->cableCylinder)->flags, 2u);
            EXPECT_FLOAT_EQ(pillar->cableCylinder->height, 5.0f);
        } else {
            // One full-height cylinder carries all the flags, 7, that type 2 splits between its
            // two: 5 on the body and 2 on the cable cylinder.
            EXPECT_EQ(EntryOf(&pillar->cylinder)->flags, 7u);
            EXPECT_EQ(pillar->cableCylinder, nullptr);
        }
        // Deleting each pillar within its round lets the check after the loop show that its
        // volumes leave the list with it.
        delete pillar;
    }
    EXPECT_EQ(gObstacleVolumes.head, nullptr);
}

TEST_F(PillarTest, BaseModelShowsTheGroundAndUnknownGroundIsGrass) {
    // This guard puts back only the two sizes; the grid cells are zeroed by hand at the end. With
    // a grid of 2 by 1, x = 100 falls in cell 0 and x = 900 in cell 1.
    testsupport::SavedGlobals globals(gArenaGridWidth, gArenaGridHeight);
    gArenaGridWidth = 2;
    gArenaGridHeight = 1;
    gArenaGrid[0] = 1;
    gArenaGrid[1] = 7;
    EXPECT_EQ(MakePillar(0, 100, 100)->baseModel->kind, 111); // cement
    EXPECT_EQ(MakePillar(0, 900, 100)->baseModel->kind, 110); // code 7: grass
    gArenaGrid[0] = gArenaGrid[1] = 0;
}

TEST_F(PillarTest, SpinningTypesTurnAndWrapAbove360) {
    const struct {
        int32_t type;
        float before, after;
    } cases[] = {{5, 357, 3}, {5, 354, 360}, {3, 359, 2}, {3, 100, 103}, {0, 10, 10}};
    // Type 5 turns 6 a tick and type 3 turns 3. 357 + 6 = 363 wraps to 3, but 354 + 6 = 360 stays,
    // since only a spin above 360 has 360 taken off; type 0 does not turn.
    for (const auto& c : cases) {
        Pillar* pillar = MakePillar(c.type);
        pillar->spin = c.before;
        pillar->Update();
        EXPECT_FLOAT_EQ(pillar->spin, c.after) << c.type << " " << c.before;
        pillar->PlaceModel();
        EXPECT_FLOAT_EQ(pillar->mainModel->angles.z, c.after);
        EXPECT_FLOAT_EQ(pillar->baseModel->angles.z, 0.0f);
        delete pillar;
    }
}

TEST_F(PillarTest, LightingRebuildsTheModelsOnlyOnChange) {
    Pillar* pillar = MakePillar(1);
    pillar->SetLit(1);
    ASSERT_EQ(pillar->mainModel->kind, 108);
    pillar->mainModel->variant = 99; // marks this instance
    // A rebuild would give a new instance with variant 0, so the 99 still being there shows that
    // asking for the same lighting again keeps the model.
    pillar->SetLit(1);
    EXPECT_EQ(pillar->mainModel->variant, 99);
    pillar->SetLit(0);
    EXPECT_EQ(pillar->mainModel->kind, 107);
    EXPECT_EQ(pillar->mainModel->variant, 0);
}

TEST_F(PillarTest, ContactsAreClampedToTheTop) {
    Pillar* pillar = MakePillar(0);
    CableSegment hit;
    hit.hitPoint = Vec3{100, 100, 7};
    EXPECT_EQ(pillar->AdjustCableContact(&hit, nullptr), 1);
    EXPECT_FLOAT_EQ(hit.hitPoint.z, 6.0f);
    hit.hitPoint.z = 3;
    pillar->AdjustCableContact(&hit, nullptr);
    EXPECT_FLOAT_EQ(hit.hitPoint.z, 3.0f);
}

TEST_F(PillarTest, WindingPillarRaisesAndLowersTheFixedEnd) {
    Pillar* pillar = MakePillar(3);
    CableEnd fixed;
    fixed.localPoint = Vec3{0, 0, 2};
    fixed.worldPoint = Vec3{100, 100, 2};
    CableEnd far;
    // A quarter turn one way, then the other.
    far.previousWorldPoint = Vec3{110, 100, 2};
    far.worldPoint = Vec3{100, 110, 2};
    // Seen from the fixed end at (100, 100), the far end swings from +x to +y, a quarter turn,
    // which lowers the fixed end by 0.375: 2 becomes 1.625. Two quarter turns back then add 0.75,
    // giving 2.375. The height change also goes into the velocity, and the world point follows the
    // local one.
    pillar->WindCable(&fixed, &far);
    EXPECT_NEAR(fixed.localPoint.z, 2.0f - 0.375f, 1e-3f);
    EXPECT_NEAR(fixed.worldVelocity.z, -0.375f, 1e-3f);
    std::swap(far.previousWorldPoint, far.worldPoint);
    pillar->WindCable(&fixed, &far);
    pillar->WindCable(&fixed, &far);
    EXPECT_NEAR(fixed.localPoint.z, 2.375f, 1e-3f);
    EXPECT_NEAR(fixed.worldPoint.z, 2.375f, 1e-3f);
    // It stops at the foot; an end on the fixed point itself winds nothing.
    fixed.localPoint.z = 0.1f;
    std::swap(far.previousWorldPoint, far.worldPoint);
    // 0.1 - 0.375 would lie below the foot, so the height is held at 0.
    pillar->WindCable(&fixed, &far);
    EXPECT_FLOAT_EQ(fixed.localPoint.z, 0.0f);
    far.worldPoint = fixed.worldPoint;
    pillar->WindCable(&fixed, &far);
    EXPECT_FLOAT_EQ(fixed.localPoint.z, 0.0f);
    // Other types do not wind.
    Pillar* plain = MakePillar(0, 200, 200);
    fixed.localPoint.z = 2;
    std::swap(far.previousWorldPoint, far.worldPoint);
    plain->WindCable(&fixed, &far);
    EXPECT_FLOAT_EQ(fixed.localPoint.z, 2.0f);
}

using PillarLevelTest = LevelTest;

TEST_F(PillarLevelTest, MountsReadTheirTurretRecordsAndCarryMountModels) {
    LevelFile f = SmallLevel(2);
    size_t walls = 0;
    for (const LevelRecord& r : f.records) walls += std::holds_alternative<WallRecord>(r);
    PillarRecord pillar;
    pillar.position = Vec3{100, 100, 0};
    // 5 is binary 101, so mount slots 0 and 2 are filled and slot 1 stays empty.
    pillar.mounts = 5;
    pillar.turrets[0].kind = 0;
    pillar.turrets[2].kind = 2; // with its dispenser record
    pillar.turrets[2].dispenser.bombKind = 7;
    f.records.push_back(pillar);
    f.records.push_back(WallFrom(10, 10, 60, 10));
    ASSERT_EQ(Parse(Encode(f)), 1);
    // Both turret records were consumed: the wall after them is read.
    EXPECT_EQ(gLevelParseReport.complete, 1);
    EXPECT_EQ(size_t(ListLength(gWalls)), walls + 1);
    auto* made = static_cast<Pillar*>(gPillars.head);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->mountSlots[0].model, nullptr);
    EXPECT_EQ(made->mountSlots[1].model, nullptr);
    ASSERT_NE(made->mountSlots[2].model, nullptr);
    EXPECT_EQ(made->mountSlots[2].model->kind, 121);
    EXPECT_EQ(made->mountSlots[2].model->parent, made->mainModel);
    EXPECT_FLOAT_EQ(made->mountSlots[2].model->position.z, 5.85f);
    EXPECT_FLOAT_EQ(made->mountSlots[0].model->position.z, 1.41f);
}
