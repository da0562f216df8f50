/*
 * Exercises game objects in a fixture world: handles, deferred deletion, axes and transforms,
 * phase lists, cable attachments, loading from a stream and swept collision shapes. Kill marks an
 * object and queues it, and PurgeKilledObjects deletes it later, so a test that kills must purge
 * before it looks for destructor effects. Those effects are seen through bool flags owned by the
 * test, because the objects themselves are gone by then. The tests read the global kill queue,
 * phase lists and shown message boxes, and their exact counts hold only if each test starts with
 * these empty.
 */
#include "world/base.h"

#include "match/cable.h"

#include "platform/core/ptrArray.h"
#include "platform/core/stream.h"
#include "port/win32/messageBox.h"
#include "world/cableEnd.h"
#include "world/matchServices.h"
#include "world/worldFixture.h"

#include <cstdio>
#include <memory>
#include <vector>

using port::win32::GetShownBox;
using port::win32::ShownBoxCount;

namespace {

class GameObjectTest : public WorldTest {};

// Raises the caller's flag from its destructor, so a test can tell that the purge deleted the
// cable. The flag is borrowed and must outlive the cable.
class CountedCable : public Cable {
public:
    explicit CountedCable(bool* flag) : flag(flag) {}
    ~CountedCable() override { *flag = true; }
    bool* flag;
};

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST_F(GameObjectTest, SerialsCountUpAndHandlesGoStaleWithTheirObject) {
    auto first = std::make_unique<GameObject>();
    auto second = std::make_unique<GameObject>();
    EXPECT_GE(first->serial, 1u);
    // Holds only while nothing else constructs a GameObject between first and second.
    EXPECT_EQ(second->serial, first->serial + 1);
    ObjectHandle handle = first->handle;
    EXPECT_NE(handle, kNullObjectHandle);
    EXPECT_EQ(ResolveObjectHandle(handle), first.get());
    first.reset();
    EXPECT_EQ(ResolveObjectHandle(handle), nullptr);
    // A newer object may take the slot, but the old handle never names it.
    std::vector<std::unique_ptr<GameObject>> newer;
    // Sixty-four new objects give the freed slot a good chance of being taken again while the old
    // handle is still at hand.
    for (int i = 0; i < 64; ++i) newer.push_back(std::make_unique<GameObject>());
    EXPECT_EQ(ResolveObjectHandle(handle), nullptr);
    for (const auto& object : newer) {
        EXPECT_NE(object->handle, handle);
        EXPECT_EQ(ResolveObjectHandle(object->handle), object.get());
    }
    // Words from outside that name no slot resolve to nothing.
    for (uint32_t word : {0u, 0xFFFFFFFFu, 0x000FFFFFu, second->handle ^ 0x00100000u}) {
        EXPECT_EQ(ResolveObjectHandle(word), nullptr) << std::hex << word;
    }
}

TEST_F(GameObjectTest, KillingTwiceQueuesOnce) {
    // A raw pointer, because the purge deletes the object; a unique_ptr would delete it a second
    // time.
    GameObject* object = new GameObject;
    object->Kill();
    object->Kill();
    EXPECT_EQ(gKillCount, 1);
    EXPECT_EQ(object->killed, 1);
    PurgeKilledObjects();
    EXPECT_EQ(gKillCount, 0);
}

TEST_F(GameObjectTest, KillingAnObjectKillsItsCablesAndSkipsAnEmptyEnd) {
    bool firstGone = false;
    bool secondGone = false;
    GameObject* pillar = new GameObject;
    CableEnd ends[3];
    // The cables are on the heap because the purge deletes them, while the ends live on the stack
    // and outlast the pillar.
    ends[0].cable = new CountedCable(&firstGone);
    ends[1].cable = nullptr;
    ends[2].cable = new CountedCable(&secondGone);
    for (CableEnd& end : ends) {
        end.object = pillar;
        pillar->AddAttachment(&end);
    }
    EXPECT_EQ(pillar->attachmentCount, 3);
    EXPECT_EQ(pillar->HasCable(ends[2].cable), 1);
    pillar->Kill();
    // The pillar and its two cables make three; the end without a cable adds nothing.
    EXPECT_EQ(gKillCount, 3);
    PurgeKilledObjects();
    EXPECT_TRUE(firstGone);
    EXPECT_TRUE(secondGone);
    for (const CableEnd& end : ends) EXPECT_EQ(end.object, nullptr);
}

TEST_F(GameObjectTest, ObjectsKilledDuringThePurgeGoInTheSamePurge) {
    bool laterGone = false;
    // Nothing kills this object directly. It joins the queue only while first is being deleted, so
    // the purge has to pick up entries added during its own walk.
    ProbeObject* later = new ProbeObject;
    later->deleted = &laterGone;
    ProbeObject* first = new ProbeObject;
    first->killOnDelete = later;
    first->Kill();
    PurgeKilledObjects();
    EXPECT_TRUE(laterGone);
    EXPECT_EQ(gKillCount, 0);
}

TEST_F(GameObjectTest, KilledObjectDeletedBeforeThePurgeLeavesTheQueue) {
    // A level unload deletes whatever is left, killed or not; the purge that follows must
    // not reach the deleted objects again, in the queue or beyond its 32 places.
    std::vector<ProbeObject*> objects;
    for (int i = 0; i < kKillQueueCapacity + 2; ++i) {
        objects.push_back(new ProbeObject);
        objects.back()->Kill();
    }
    // One deletion falls inside the queue and one beyond it: objects 0 to 31 fill the 32 places,
    // and 32 and 33 overflow. The first deletion leaves a null in place 0 and does not shift the
    // rest, so objects[1] stays in place 1.
    delete objects[0];
    delete objects[kKillQueueCapacity + 1];
    EXPECT_EQ(gKillQueue[0], nullptr);
    EXPECT_EQ(gKillQueue[1], objects[1]);
    bool lastGone = false;
    // Index 32 is the overflowing object that is still alive, so its flag shows that the purge
    // also reaches objects without a place in the queue.
    objects[kKillQueueCapacity]->deleted = &lastGone;
    PurgeKilledObjects();
    EXPECT_TRUE(lastGone);
    EXPECT_EQ(gKillCount, 0);
}

TEST_F(GameObjectTest, KillsBeyondTheQueueAreReportedAndStillDeleted) {
    constexpr int kKills = kKillQueueCapacity + 3;
    bool gone[kKills] = {};
    for (int i = 0; i < kKills; ++i) {
        ProbeObject* object = new ProbeObject;
        object->deleted = &gone[i];
        object->Kill();
    }
    // One report for each kill that found the queue full: 35 kills less 32 places gives 3.
    ASSERT_EQ(ShownBoxCount(), 3);
    EXPECT_EQ(GetShownBox(0).text, "Assertion failed: file base, line 140");
    PurgeKilledObjects();
    for (int i = 0; i < kKills; ++i) EXPECT_TRUE(gone[i]) << i;
}

TEST_F(GameObjectTest, AxesOfAnUnturnedObject) {
    GameObject object;
    Vec3 forward, up, right;
    object.GetForwardAxis(&forward);
    object.GetUpAxis(&up);
    object.GetRightAxis(&right);
    // A tolerance of zero asks for exact axes, with no rounding left over from the angles.
    ExpectNear(forward, {0, 1, 0}, 0.0f);
    ExpectNear(up, {0, 0, 1}, 0.0f);
    ExpectNear(right, {1, 0, 0}, 0.0f);
}

TEST_F(GameObjectTest, WorldToLocalUndoesLocalToWorldForAnyAngles) {
    // The first three sets turn about one axis each, where the order of turns cannot matter. The
    // last two mix all three, so an inverse that undoes the turns in the wrong order fails there.
    const Vec3 angleSets[] = {{0, 0, 90}, {30, 0, 0}, {0, -45, 0}, {30, 45, 60}, {-170, 80, 12}};
    for (const Vec3& angles : angleSets) {
        GameObject object;
        object.position = {10, 20, 3};
        object.angles = angles;
        Vec3 local = {1.5f, -2.0f, 0.75f};
        Vec3 world, back;
        object.LocalToWorld(&world, local);
        object.WorldToLocal(&back, world);
        ExpectNear(back, local, 1e-4f);
    }
    // A heading of 90 turns forward (+Y) to -X.
    GameObject turned;
    turned.angles = {0, 0, 90};
    Vec3 forward;
    turned.GetForwardAxis(&forward);
    ExpectNear(forward, {-1, 0, 0}, 1e-6f);
}

TEST_F(GameObjectTest, PhaseFlagsJoinOnlyTheListsNotYetJoined) {
    GameObject object;
    object.SetPhaseFlags(0x001);
    // 0x201 is bits 0 and 9, which stand for lists 0 and 9. Bit 0 is already set, so list 0 must
    // stay at one entry and not get the object twice.
    object.SetPhaseFlags(0x201);
    EXPECT_EQ(object.phaseFlags, 0x201u);
    EXPECT_EQ(gPhaseLists[0]->count, 1);
    EXPECT_EQ(gPhaseLists[9]->count, 1);
    object.ClearPhaseFlags(0x001);
    EXPECT_EQ(gPhaseLists[0]->count, 0);
    EXPECT_EQ(object.phaseFlags, 0x200u);
    {
        GameObject gone;
        // 0x300 is bits 8 and 9. Leaving the scope must take the object out of both lists, which
        // leaves list 9 with the outer object only.
        gone.SetPhaseFlags(0x300);
        EXPECT_EQ(gPhaseLists[8]->count, 1);
    }
    EXPECT_EQ(gPhaseLists[8]->count, 0);
    EXPECT_EQ(gPhaseLists[9]->count, 1);
}

TEST_F(GameObjectTest, RemovingMoreCableEndsThanAttachedIsReported) {
    GameObject object;
    CableEnd end;
    object.AddAttachment(&end);
    object.RemoveAttachment(&end);
    EXPECT_EQ(ShownBoxCount(), 0);
    object.RemoveAttachment(&end);
    ASSERT_EQ(ShownBoxCount(), 1);
    EXPECT_EQ(GetShownBox(0).text, "Assertion failed: file base.h, line 152");
}

TEST_F(GameObjectTest, CableEndsFollowTheObject) {
    GameObject object;
    object.position = {5, 5, 0};
    object.angles = {0, 0, 90};
    CableEnd end;
    end.localPoint = {0, 2, 0};
    end.AttachAtLocalPoint(&object);
    object.AddAttachment(&end);
    // Heading 90 points forward to -X, so the local point 2 units forward lands at x = 5 - 2 = 3.
    ExpectNear(end.worldPoint, {3, 5, 0}, 1e-5f);
    EXPECT_EQ(end.mark, -1);
    object.Translate({1, 0, 0});
    object.UpdateCableEnds();
    ExpectNear(end.worldPoint, {4, 5, 0}, 1e-5f);
    // The end is declared after the object and so destroyed first; without this the object would
    // briefly hold a pointer to a dead end.
    object.RemoveAttachment(&end);
}

TEST_F(GameObjectTest, LevelRecordGivesThePositionInFixedPoint) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // Each coordinate is a little-endian 16.16 number: bytes 00 80 01 00 read as 0x00018000, and
    // 98304 / 65536 = 1.5.
    const unsigned char record[12] = {0x00, 0x80, 0x01, 0x00,  // 1.5
                                      0x00, 0x00, 0xFF, 0xFF,  // -1.0
                                      0x00, 0x00, 0x0A, 0x00}; // 10.0
    std::fwrite(record, 1, sizeof record, file);
    // Besides going back to the start, this is the repositioning that C requires between writing
    // and reading the same file.
    std::rewind(file);
    FileStream stream(file);
    GameObject object(&stream);
    ExpectNear(object.position, {1.5f, -1.0f, 10.0f}, 0.0f);
    std::fclose(file);
}

TEST_F(GameObjectTest, SweptShapesSpanThePreviousAndCurrentSpheres) {
    SphereBody body({10, 10, 5}, 1.0f, 2, 2.0f);
    body.Step(0.0f);
    body.Translate({3, 0, 0});
    // Moving the body marks its current spheres as out of date, and the sweep is built after that.
    EXPECT_EQ(body.current.spheresValid, 0);
    body.BuildSweptBoxes();
    EXPECT_EQ(body.sweptSpheresValid, 1);
    ExpectNear(body.sweptSpheres[1].start, {10, 12, 5}, 0.0f);
    ExpectNear(body.sweptSpheres[1].end, {13, 12, 5}, 0.0f);
    ExpectNear(body.sweptSpheres[1].direction, {3, 0, 0}, 0.0f);
    // The sphere centres run from x 10 to 13, and the radius of 1 widens that to 9 and 14.
    EXPECT_FLOAT_EQ(body.sweepBounds.minX, 9.0f);
    EXPECT_FLOAT_EQ(body.sweepBounds.maxX, 14.0f);
    // Sizing the collision arrays twice is reported.
    body.SetCollisionSizes(0, 2);
    ASSERT_EQ(ShownBoxCount(), 1);
    EXPECT_EQ(GetShownBox(0).text, "Assertion failed: file base, line 321");
}
