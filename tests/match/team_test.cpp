/*
 * Checks how riders join, leave and change teams, and how a RiderRef finds a rider again. A
 * reference holds a team and a member number rather than a rider pointer, so it stops resolving
 * once the rider leaves that team. Member numbers therefore have to stay fixed while others come
 * and go, and much of what is tested here rests on that.
 */
#include "match/riderFixture.h"

#include "platform/core/ptrArray.h"

namespace {

using TeamTest = RiderTest;

// Takes the rider's team and number as they are now, so the rider must already be on a team; the
// reference does not follow him to another one.
RiderRef RefTo(Rider* rider) {
    RiderRef ref;
    ref.Set(rider->team, rider->memberNumber);
    return ref;
}

} // namespace

TEST_F(TeamTest, MembersNumberedInJoinOrderAndReferencesResolve) {
    Rider* a = MakeRider({10, 10, 0}, 2);
    Rider* b = MakeRider({20, 10, 0}, 5);
    Rider* c = MakeRider({30, 10, 0}, 6);
    Team* team = JoinTeam(a, 3);
    EXPECT_EQ(JoinTeam(b, 3), team);
    JoinTeam(c, 3);
    EXPECT_EQ(team->id, 3);
    EXPECT_EQ(team->riderType, 2); // the first rider's portrait
    EXPECT_EQ(a->memberNumber, 1);
    EXPECT_EQ(c->memberNumber, 3);
    EXPECT_EQ(c->teamId, 3);
    RiderRef refA = RefTo(a);
    RiderRef refC = RefTo(c);

    // A later member still resolves after an earlier one left; the one that left does not.
    team->RemoveMember(a);
    // Leaving clears the rider's own side too, back to no team and number 0.
    EXPECT_EQ(a->team, nullptr);
    EXPECT_EQ(a->memberNumber, 0);
    EXPECT_EQ(refA.Resolve(), nullptr);
    EXPECT_EQ(refC.Resolve(), c);
    // Numbers do not close up: b keeps 2 although he is now the first of the two left.
    EXPECT_EQ(team->FindMember(2), b);

    // Rejoining moves to the end with a number no one else carries.
    JoinTeam(b, 3);
    EXPECT_EQ(team->members->items[team->members->count - 1], b);
    // c still carries 3 while the team has only two members, so a new number cannot simply be
    // trusted to be free because the team is small.
    EXPECT_NE(b->memberNumber, c->memberNumber);
    EXPECT_EQ(RefTo(b).Resolve(), b);
    EXPECT_EQ(refC.Resolve(), c);

    // Moving to another team leaves the first.
    Team* other = JoinTeam(c, 4);
    // Changing teams frees c's place in team 3 and numbers him afresh, as 1 in team 4. The old
    // reference still asks team 3 for member 3 and finds no one.
    EXPECT_EQ(team->FindMember(3), nullptr);
    EXPECT_EQ(other->FindMember(1), c);
    EXPECT_EQ(refC.Resolve(), nullptr);
}

TEST_F(TeamTest, BadIdsAreReportedAndTeamZeroIsUsed) {
    Rider* rider = MakeRider({10, 10, 0});
    // From the second pass on the rider is already in team 0, yet each bad id is still reported,
    // which makes three boxes in all.
    for (int32_t id : {-1, 9, 1000}) {
        Team* team = JoinTeam(rider, id);
        ASSERT_NE(team, nullptr);
        EXPECT_EQ(team->id, 0);
        EXPECT_EQ(rider->teamId, 0);
    }
    EXPECT_EQ(InternalErrorBoxes(), 3);
    EXPECT_EQ(port::win32::GetShownBox(0).text, "bad team ID\n");
}

TEST_F(TeamTest, ANinthMemberGrowsTheTeam) {
    Team* team = nullptr;
    std::vector<Rider*> riders;
    for (int i = 0; i < 12; ++i) {
        riders.push_back(MakeRider({10.0f + i, 10, 0}));
        team = JoinTeam(riders.back(), 3);
    }
    EXPECT_EQ(team->members->count, 12);
    // Checked only after all twelve have joined, so that members added before the team grew are
    // shown to have kept their numbers and places. Numbers start at 1, one above the index.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(riders[static_cast<size_t>(i)]->memberNumber, i + 1);
        EXPECT_EQ(team->FindMember(static_cast<uint16_t>(i + 1)), riders[static_cast<size_t>(i)]);
        EXPECT_EQ(riders[static_cast<size_t>(i)]->team, team);
    }
}

TEST_F(TeamTest, RegistryOrderAndTeamZero) {
    EXPECT_EQ(FirstTeam(), nullptr);
    EXPECT_EQ(FindTeam(0), nullptr);
    RiderRef zero;
    EXPECT_EQ(zero.Resolve(), nullptr); // team 0 resolves only once it exists
    Rider* heavy = MakeRider({10, 10, 0}, kRiderTypeHeavy);
    Rider* one = MakeRider({20, 10, 0});
    Rider* five = MakeRider({30, 10, 0});
    Rider* two = MakeRider({40, 10, 0});
    // The teams come into being in the order 0, 5, 1, 2. The walk below must give 5, 1, 2, which
    // is that order without team 0 and not the order of the ids.
    JoinTeam(heavy, 0);
    JoinTeam(five, 5);
    JoinTeam(one, 1);
    JoinTeam(two, 2);
    zero.Set(FindTeam(0), 1);
    EXPECT_EQ(zero.Resolve(), heavy);
    Team* first = FirstTeam();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 5); // team 0 at the start is skipped
    EXPECT_EQ(NextTeam(first)->id, 1);
    EXPECT_EQ(NextTeam(NextTeam(first))->id, 2);
    EXPECT_EQ(NextTeam(NextTeam(NextTeam(first))), nullptr);
    RiderRef none;
    // A null team is stored as id 0.
    none.Set(static_cast<Team*>(nullptr), 1);
    EXPECT_EQ(none.teamId, 0);

    // Clearing the teams leaves the riders alive but takes them off, so their fields are reset and
    // old references find nothing.
    ClearTeams();
    EXPECT_EQ(FindTeam(5), nullptr);
    EXPECT_EQ(five->team, nullptr);
    EXPECT_EQ(five->memberNumber, 0);
    EXPECT_EQ(zero.Resolve(), nullptr);
}

TEST_F(TeamTest, ADeletedRiderLeavesItsTeam) {
    Rider* rider = MakeRider({10, 10, 0});
    Team* team = JoinTeam(rider, 2);
    RiderRef ref = RefTo(rider);
    // The rider takes himself off the team as he is destroyed. After this only the team and the
    // reference are used, never the rider pointer.
    delete rider;
    EXPECT_EQ(team->members->count, 0);
    EXPECT_EQ(ref.Resolve(), nullptr);
}
