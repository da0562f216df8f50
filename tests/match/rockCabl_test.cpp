/*
 * Drives a cycle's two cables tick by tick with control words and checks their states, the cables
 * left in gCables and the effect on whatever they hold. Step is the path by which input and time
 * reach the cycle, while Catch takes the place of a flight that hits something. A test therefore
 * fires with a press, releases with a zero word and then catches, in that order. The cheat word
 * tests use no cycle; they work on the global option flags and typing buffer, which they set to
 * known values first.
 */
#include "match/cableFixture.h"
#include "match/rockCabl.h"
#include "platform/core/clock.h"
#include "platform/core/settings.h"
#include "platform/shell/main.h"
#include "port/win32/messages.h"
#include "port/winmm/time.h"
#include "world/bomb.h"
#include "world/spool.h"

#include <cmath>
#include <cstring>

namespace {

class CycleCableTest : public CableTest {
protected:
    void SetUp() override {
        CableTest::SetUp();
        // The cycle is the rider's own, so a splice made through rocket is credited to
        // rider->score.
        rider = MakeMountedRider(Vec3{100.0f, 100.0f, 0.0f});
        rocket = rider->rocket;
    }

    // One tick of the cycle's cable control with the word (its bookkeeping as the cycle's
    // update keeps it), then the tick's dead objects go.
    void Step(uint32_t word) {
        // The XOR marks every bit that differs from the last tick and the AND keeps those that
        // went down. After L, the word L | R gives R as changed and pressed; after L, the word 0
        // gives L as changed and nothing pressed. previousWord may be overwritten only after this,
        // or no edge would show.
        rocket->changedBits = word ^ rocket->previousWord;
        rocket->newlyPressedBits = rocket->changedBits & word;
        rocket->previousWord = word;
        rocket->controlWord = word;
        rocket->UpdateCables();
        // Purging after the update lets a test expect an empty slot and list as soon as the Step
        // that released the cable returns.
        PurgeKilledObjects();
        ++gTickCount;
    }

    // The side's flying cable catches a fixed post beside the cycle.
    GameObject* Catch(int side) {
        Cable* cable = rocket->cables[side];
        // ASSERT_NE returns without a value and so cannot be used in a function that returns a
        // pointer; the null check below stops before the dereference.
        EXPECT_NE(cable, nullptr);
        if (!cable) return nullptr;
        GameObject* post = MakeAnchor(Vec3{side == 0 ? 90.0f : 110.0f, 100.0f, 1.0f});
        cable->Attach(EndAt(post, post->position));
        return post;
    }

    // Reports each side by itself and also returns the combined result, so a failure shows both
    // the wrong side and the calling line.
    int States(int left, int right) const {
        EXPECT_EQ(rocket->cableStates[0], left);
        EXPECT_EQ(rocket->cableStates[1], right);
        return rocket->cableStates[0] == left && rocket->cableStates[1] == right;
    }

    Rider* rider = nullptr;
    Rocket* rocket = nullptr;
};

constexpr uint32_t L = kControlFireCableLeft;
constexpr uint32_t R = kControlFireCableRight;
constexpr uint32_t J = kControlJoinCable;

} // namespace

TEST_F(CycleCableTest, PressAndReleaseFlyTheCableAndTheNextPressLetsItGo) {
    Step(L);
    EXPECT_TRUE(States(1, 0));
    Cable* cable = rocket->cables[0];
    ASSERT_NE(cable, nullptr);
    EXPECT_EQ(cable->inFlight, 1);
    EXPECT_EQ(cable->endA.object, rocket);
    EXPECT_EQ(cable->secondModelSet, 0);
    EXPECT_FLOAT_EQ(cable->flightReach, 24.0f);
    Step(0);
    EXPECT_TRUE(States(2, 0));
    // With the other side empty the press itself lets go. When both cables have caught, a press
    // only moves its side to state 3 and the release decides what happens.
    Step(L);
    EXPECT_TRUE(States(0, 0));
    EXPECT_EQ(rocket->cables[0], nullptr);
    EXPECT_EQ(CountListed(gCables), 0);
    // The right side fires the second model set.
    Step(R);
    ASSERT_NE(rocket->cables[1], nullptr);
    EXPECT_EQ(rocket->cables[1]->secondModelSet, 1);
    EXPECT_EQ(InternalErrorBoxes(), 0);
}

TEST_F(CycleCableTest, BothTriggersHeldAgainSpliceWhenReleasedOneAfterTheOther) {
    Step(L);
    Step(0);
    GameObject* left = Catch(0);
    Step(R);
    Step(0);
    GameObject* right = Catch(1);
    EXPECT_TRUE(States(2, 2));
    Step(L);
    Step(L | R);
    EXPECT_TRUE(States(3, 3));
    // The first release moves its side to 5 while the other waits in 3. The second release then
    // splices within its own tick, which is why both states already read 0 after it.
    Step(R);
    EXPECT_TRUE(States(5, 3));
    Step(0);
    EXPECT_TRUE(States(0, 0));
    // Two cables have become one that runs from post to post, so the cycle is no longer attached
    // to anything.
    ASSERT_EQ(CountListed(gCables), 1);
    auto* joined = static_cast<Cable*>(gCables.head);
    EXPECT_EQ(joined->endA.object, right);
    EXPECT_EQ(joined->endB.object, left);
    EXPECT_EQ(rocket->attachmentCount, 0);
    EXPECT_EQ(InternalErrorBoxes(), 0);
}

TEST_F(CycleCableTest, ReleasingOneWhileTheOtherIsOutLetsThatOneGo) {
    Step(L);
    Step(0);
    Catch(0);
    Step(R);
    Step(0);
    Catch(1);
    Step(L);
    EXPECT_TRUE(States(3, 2));
    // The right side is in state 2, not 3, so there is no second trigger to wait for and only the
    // left cable goes.
    Step(0);
    EXPECT_TRUE(States(0, 2));
    EXPECT_EQ(rocket->cables[0], nullptr);
    EXPECT_NE(rocket->cables[1], nullptr);
}

TEST_F(CycleCableTest, JoinWithOnlyOneCableCaughtReleasesBoth) {
    Step(L);
    Step(0);
    Catch(0);
    Step(R);
    // R stays in the word so that J is the only new press. The right cable is still flying, which
    // leaves no second end to splice.
    Step(R | J);
    EXPECT_EQ(rocket->cables[0], nullptr);
    EXPECT_EQ(rocket->cables[1], nullptr);
    EXPECT_EQ(CountListed(gCables), 0);
}

TEST_F(CycleCableTest, CablesTimeOutByWhatTheyHoldAndTheMode) {
    struct Case {
        const char* name;
        int32_t mode;
        int32_t hookKind;
        bool onRocket; // else on a fixed post
        int32_t ticks;
    };
    // Among these cases the mode matters only for another cycle: 60 ticks in mode 1 against 1200
    // in mode 2. A post is held for 600 in both, and a suction hook cuts that to 120.
    const Case cases[] = {
        {"race, another cycle", 1, 0, true, 60},
        {"race, a wall", 1, 0, false, 600},
        {"race, a suction hook", 1, kHookSuction, false, 120},
        {"war, another cycle", 2, 0, true, 1200},
        {"war, a wall", 2, 0, false, 600},
    };
    // One cycle serves all the cases, since each time-out leaves the left slot empty and its state
    // 0, ready for the next press.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gGameMode = c.mode;
        rocket->hookKinds[0] = c.hookKind;
        Step(L);
        Step(0);
        // The limit runs from this stamp, taken at the launch and not at the catch.
        int32_t launched = rocket->cables[0]->endA.tickStamp;
        if (c.onRocket) {
            Rocket* other = MakeRocket(Vec3{90.0f, 100.0f, 0.0f});
            rocket->cables[0]->Attach(EndAt(other, other->position));
        } else {
            Catch(0);
        }
        // Jumps to the last tick that still holds. With 60 ticks the first Step runs at launched +
        // 59 and keeps the cable, the second at launched + 60 and drops it.
        gTickCount = launched + c.ticks - 1;
        Step(0);
        EXPECT_NE(rocket->cables[0], nullptr);
        Step(0);
        EXPECT_EQ(rocket->cables[0], nullptr);
        EXPECT_EQ(rocket->cableStates[0], 0);
    }
}

TEST_F(CycleCableTest, AForeignLineUnderStrainSnapsAWholeCycleAndBreaksAPartOff) {
    GameObject* turret = MakeAnchor(Vec3{80.0f, 100.0f, 1.0f});
    // Builds a taut line from the turret to the cycle with the given strain, which is tension over
    // distance with the sign turned: 600 over a distance of 10 is a tension of -6000. The cycle is
    // at endB, whose flag counts the strained ticks.
    auto pull = [&](float strain) {
        Cable* cable = Cable::Create(kCablePlain, turret, EndAt(turret, turret->position),
                                     EndAt(rocket, rocket->position));
        cable->taut = 1;
        cable->distance = 10.0f;
        cable->tension = -strain * 10.0f;
        return cable;
    };
    // No side part left: above 500 for 300 ticks.
    rocket->leftPartState = 0;
    rocket->rightPartState = 0;
    Cable* cable = pull(600.0f);
    for (int i = 0; i < 299; ++i) Step(0);
    EXPECT_EQ(cable->killed, 0);
    EXPECT_EQ(cable->endB.flag, 299);
    Step(0);
    // The purge in Step has removed the snapped line, so the list is counted instead of reading
    // through cable.
    EXPECT_EQ(CountListed(gCables), 0);

    // Side parts: 1000 is not enough; above it 120 ticks break the left part off.
    rocket->leftPartState = 2;
    rocket->rightPartState = 2;
    cable = pull(1000.0f);
    for (int i = 0; i < 200; ++i) Step(0);
    EXPECT_EQ(cable->endB.flag, 0);
    // 10010 over 10 is a strain of 1001, just past the limit. The 200 ticks before counted
    // nothing, so the full 120 are needed from here.
    cable->tension = -10010.0f;
    for (int i = 0; i < 120; ++i) Step(0);
    EXPECT_EQ(rocket->leftPartState, 0);
    EXPECT_EQ(rocket->rightPartState, 2);
}

TEST_F(CycleCableTest, OnlyTheLeftCableHoldsTheBridleWhenBothHoldOneAnchor) {
    Step(L);
    Step(0);
    GameObject* post = Catch(0);
    Step(R);
    Step(0);
    // Catch would make a second post, so the cable is attached by hand. The points differ by half
    // a unit: sharing the object is what counts, not the exact spot.
    rocket->cables[1]->Attach(EndAt(post, Vec3{90.0f, 100.5f, 1.0f}));
    EXPECT_EQ(rocket->CableDrivesBridle(rocket->cables[0]), 1);
    EXPECT_EQ(rocket->CableDrivesBridle(rocket->cables[1]), 0);

    // A length-0 line whose bridle point meets the anchor pulls nothing (no NaN).
    Cable* left = rocket->cables[0];
    left->SetLength(0.0f);
    Vec3 point;
    rocket->LocalToWorld(&point, Vec3{-1.0f, 1.0f, 0.0f});
    // With both ends on one point the line has no direction, and dividing by its length would be
    // 0/0.
    left->endB.worldPoint = point;
    // Cleared so that the result comes from this call alone; a NaN added to the sum would stay in
    // it.
    rocket->forceSum = Vec3{};
    left->ApplyForces(0);
    EXPECT_FALSE(std::isnan(rocket->forceSum.x));
    EXPECT_FALSE(std::isnan(rocket->forceSum.y));
}

TEST(CheatWordTest, WordsToggleTheirBitsExactlyAsTyped) {
    struct Case {
        const char* word;
        uint16_t bit;
    };
    const Case cases[] = {{"quibdorn", 0x8000}, {"tarpsin", 0x4000}, {"glomp", 0x2000},
                          {"wizzle", 0x1000},   {"snorbelk", 0x800}, {"pifnek", 0x400},
                          {"vaskrit", 0x200}};
    for (const Case& c : cases) {
        // The unrelated bit 0x20 must survive both toggles: "glomp" gives 0x2020, and typed again
        // 0x20.
        gOptionFlags = 0x20;
        EXPECT_EQ(ApplyCheatCode(c.word), 1);
        EXPECT_EQ(gOptionFlags, 0x20 | c.bit);
        EXPECT_EQ(ApplyCheatCode(c.word), 1);
        EXPECT_EQ(gOptionFlags, 0x20);
    }
    for (const char* wrong : {"Glomp", "glom", "glompx", ""}) EXPECT_EQ(ApplyCheatCode(wrong), 0);
    EXPECT_EQ(gOptionFlags, 0x20);
}

TEST(CheatWordTest, AWordCountsOnlyFromAFreshBufferWithinHalfASecondPerKey) {
    using namespace port::winmm;
    UseTestClock(true);
    StartClock();
    gTypedCount = 0;
    gTypedChars[0] = '\0';
    gTypedDeadline = 0;
    gOptionFlags = 0;
    auto type = [](const char* text, uint32_t gap) {
        // The clock moves before each key, so the gap also applies to the first one.
        for (const char* c = text; *c; ++c) {
            AdvanceTestClock(gap);
            MainWindowProc(nullptr, port::win32::WM_CHAR, port::win32::WPARAM(*c), 0);
        }
    };
    // The leading x stays in the buffer because the keys follow quickly, and "xglomp" is no word.
    type("xglomp", 100);
    EXPECT_EQ(gOptionFlags, 0);
    AdvanceTestClock(600);
    // Each key renews the deadline: the word takes about two seconds in all, yet no single gap
    // reaches 500.
    type("glomp", 499);
    EXPECT_EQ(gOptionFlags, 0x2000);
    EXPECT_EQ(gTypedCount, 0);
    AdvanceTestClock(600);
    type("glo", 100);
    AdvanceTestClock(501);
    // The m comes 601 after the o, so "glo" is dropped. Had the word counted, the toggle would
    // have cleared 0x2000 again.
    type("mp", 100);
    EXPECT_EQ(gOptionFlags, 0x2000);
    gOptionFlags = 0;
    UseTestClock(false);
}

TEST_F(CycleCableTest, ASplicedLineScoresByWhatItJoins) {
    // A rider strung up on a post: "String Up" for the splicing rider; the same rider joined
    // to itself scores nothing.
    Step(L);
    Step(0);
    Rider* victim = MakeRider(Vec3{90.0f, 100.0f, 0.0f});
    rocket->cables[0]->Attach(EndAt(victim, victim->position));
    Step(R);
    Step(0);
    Catch(1);
    int32_t before = rider->score;
    // Join splices in a single tick with both triggers up, without the hold and release that the
    // triggers need.
    Step(J);
    EXPECT_GT(rider->score, before);
    EXPECT_EQ(CountListed(gCables), 1);
}

TEST_F(CycleCableTest, LettingGoOfAProbeStrikesOnceAndUsesItUpAndASpoolHandsItsKindsOver) {
    rocket->hookKinds[0] = kHookProbe;
    rocket->usesLeft[0] = 1;
    Step(L);
    Step(0);
    Bomb* bomb = Bomb::Create(7, Vec3{90.0f, 100.0f, 0.5f});
    rocket->cables[0]->Attach(EndAt(bomb, bomb->position));
    // Called directly because a Step would purge the cable between the two calls.
    rocket->ReleaseCable(0);
    rocket->ReleaseCable(0); // again in the same tick: no second strike, no second use
    EXPECT_EQ(bomb->triggered, 1);
    EXPECT_EQ(rocket->hookKinds[0], rocket->defaultHookKinds[0]);
    EXPECT_EQ(rocket->usesLeft[0], kUnlimitedCableUses);
    PurgeKilledObjects();
    EXPECT_EQ(rocket->cables[0], nullptr);

    Spool spool(Vec3{90.0f, 100.0f, 0.5f}, kCableShrinker, kHookNoEffect);
    Spool claw(Vec3{90.0f, 104.0f, 0.5f}, kCableShrinker, kHookClaw);
    Step(0);
    Step(L);
    rocket->cables[0]->Attach(EndAt(&claw, claw.position));
    Step(0);
    Step(L); // let go: the spool's kinds come over
    EXPECT_EQ(claw.taken, 1);
    EXPECT_EQ(rocket->cableKinds[0], kCableShrinker);
    EXPECT_EQ(rocket->hookKinds[0], kHookClaw);
    EXPECT_EQ(rocket->usesLeft[0], 1);
    EXPECT_EQ(spool.hookKind, kHookPlain); // kind 3 on a spool is none
    DeleteAllListed(gBombs);
}
