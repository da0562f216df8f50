#include "match/team.h"

Team* gHomeTeam = nullptr;
Team* gAwayTeam = nullptr;

namespace {
Team gTeams[9];
} // namespace

Team* JoinTeam(Rider*, int32_t team) {
    if (team < 0 || team > 8) return nullptr;
    gTeams[team].id = team;
    ++gTeams[team].members;
    return &gTeams[team];
}

void ClearTeams() {
    for (Team& team : gTeams) team = Team{};
}
