/*
 * Checks what a hook does when it touches something: it either holds and ties the cable to the
 * object, or bounces off. Contacts are built by hand and passed to HandleContact, so no collision
 * step is needed; the object's tag, the impulse and the hook kind decide the outcome. The last
 * test calls ProbeStrike directly on bombs at the end of a line.
 */
#include "match/cableFixture.h"
#include "world/bomb.h"

namespace {

using HookTest = CableTest;

// A contact of the hook with an object of that tag, pushing up (floor) or sideways (wall).
ContactRecord ContactWith(GameObject* other, const Vec3& point, const Vec3& impulse) {
    ContactRecord contact;
    contact.other = other;
    contact.point = point;
    // The normal is the impulse scaled to length 1, so {-9, 0, 0} gives (-1, 0, 0). The impulse
    // must not be zero, since it would have no direction.
    contact.normal = impulse;
    Vec3Normalize(contact.normal);
    contact.firstLinear = impulse;
    return contact;
}

} // namespace

TEST_F(HookTest, AnchorsHoldOnlyWhereTheirKindSticks) {
    GameObject* floor = MakeAnchor(Vec3{});
    // Floor and wall are the same plain objects; the tag is what tells the hook which one it
    // touched.
    floor->tag = FourCharTag("aren");
    GameObject* wall = MakeAnchor(Vec3{});
    wall->tag = FourCharTag("wall");
    struct Case {
        const char* name;
        int32_t hookKind;
        GameObject* other;
        Vec3 impulse;
        int holds;
    };
    // The lawn anchor holds on the floor from an impulse of 5 upwards, so 4.99 bounces. The
    // suction hook holds on the wall at only 0.5, and not on the floor even at 9.
    const Case cases[] = {
        {"lawn anchor, soft landing", kHookLawnAnchor, floor, {0.0f, 0.0f, 4.99f}, 0},
        {"lawn anchor, hard landing", kHookLawnAnchor, floor, {0.0f, 0.0f, 5.0f}, 1},
        {"lawn anchor on a wall", kHookLawnAnchor, wall, {-9.0f, 0.0f, 0.0f}, 0},
        {"suction hook on the floor", kHookSuction, floor, {0.0f, 0.0f, 9.0f}, 0},
        {"suction hook on a wall", kHookSuction, wall, {-0.5f, 0.0f, 0.0f}, 1},
        {"plain hook on a wall", kHookPlain, wall, {-9.0f, 0.0f, 0.0f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* launcher = MakeAnchor(Vec3{100.0f, 100.0f, 1.0f});
        Vec3 at{110.0f, 100.0f, 0.0f};
        Cable* cable = Fire(launcher, launcher->position, at, kCablePlain, c.hookKind);
        Hook* hook = cable->GetHook();
        ASSERT_NE(hook, nullptr);
        hook->velocity = Vec3{3.0f, 0.0f, -2.0f};
        // Momentum equals velocity because the mass is 1. SaveState comes last so that the saved
        // state has both values.
        hook->linearMomentum = hook->velocity;
        hook->SaveState();
        ContactRecord contact = ContactWith(c.other, at, c.impulse);
        hook->HandleContact(&contact);
        EXPECT_EQ(cable->attached, c.holds);
        // A hook that holds is used up: it is killed and the cable's far end moves to the object,
        // with the hook kind kept as its mark.
        EXPECT_EQ(hook->killed, c.holds);
        if (c.holds) {
            EXPECT_EQ(cable->endB.object, c.other);
            EXPECT_EQ(cable->endB.mark, c.hookKind);
        } else {
            // The bounce takes the impulse (mass 1).
            EXPECT_FLOAT_EQ(hook->velocity.z, -2.0f + c.impulse.z);
            EXPECT_FLOAT_EQ(hook->velocity.x, 3.0f + c.impulse.x);
        }
        cable->Remove();
        PurgeKilledObjects();
    }
}

TEST_F(HookTest, KindsOutsideTheTablesArePlain) {
    for (int32_t kind : {-1, 6, 99}) {
        Hook hook(kind);
        EXPECT_EQ(hook.kind, kHookPlain);
    }
    Hook claw(kHookClaw);
    EXPECT_EQ(claw.kind, kHookClaw);
    EXPECT_EQ(claw.phaseFlags, kHookPhaseFlags);
    EXPECT_FLOAT_EQ(claw.mass, 1.0f);
}

TEST_F(HookTest, AProbeStartsATimedBombsFuseAndBlastsAnythingElse) {
    Bomb* timed = Bomb::Create(7, Vec3{110.0f, 100.0f, 0.5f});
    GameObject* launcher = MakeAnchor(Vec3{100.0f, 100.0f, 1.0f});
    Cable* line = Cable::Create(kCablePlain, launcher, EndAt(launcher, launcher->position),
                                EndAt(timed, timed->position));
    Hook::ProbeStrike(line, timed);
    EXPECT_EQ(timed->triggered, 1);
    EXPECT_FLOAT_EQ(timed->velocity.x, 0.0f); // the fuse only, no blast

    Bomb* ball = Bomb::Create(0, Vec3{130.0f, 100.0f, 0.5f});
    // It stands one unit further along +x than the struck ball, so a blast at the line's end must
    // push it towards +x.
    Bomb* near = Bomb::Create(0, Vec3{131.0f, 100.0f, 0.5f});
    Cable* other = Cable::Create(kCablePlain, launcher, EndAt(launcher, launcher->position),
                                 EndAt(ball, ball->position));
    Hook::ProbeStrike(other, ball);
    EXPECT_EQ(ball->triggered, 0);
    EXPECT_GT(near->linearMomentum.x, 0.0f); // pushed away from the line's end
    // The cables end on the bombs, so they are removed and purged before the bombs are deleted.
    line->Remove();
    other->Remove();
    PurgeKilledObjects();
    DeleteAllListed(gBombs);
}
