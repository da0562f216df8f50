// A match without a level: the local rider (and computer riders) in their teams, the test
// clock, and the match's panels cleared after each test.
#pragma once

#include "match/matchHud.h"
#include "match/playState.h"
#include "match/referee.h"
#include "match/rider.h"
#include "match/team.h"
#include "support/savedGlobals.h"

#include <gtest/gtest.h>

#include <vector>

class MatchFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A rider of the type in the team (the local rider joins team 1 as gHomeTeam).
    Rider* AddLocalRider(int32_t riderType = 0);
    Rider* AddComputerRider(int32_t riderType = 1, int32_t team = 3);
    // Runs RefereeStep in frames of `ticks` until it reports the end or `limit` frames
    // have run; the number of frames run (limit + 1 when it never ended).
    int RunUntilOver(int ticks, int limit);
    // Frames of `ticks` until play has started (rules box, then the countdown).
    void RunUntilPlayStarts(int ticks = 15);

    std::vector<Rider*> riders;
    // The match settings, the tick count and the referee's clock and results, put back after
    // each test.
    testsupport::SavedGlobals saved;
};
