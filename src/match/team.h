// The roster: teams 0 to 8 in one registry, and references that name a rider by team and
// member number, so that objects outliving a rider find nothing once it has left its team.
#pragma once

#include "world/matchServices.h"

#include <cstdint>

class PtrArray;
class Rider;

inline constexpr int32_t kTeamCount = 9;
inline constexpr int32_t kTeamMemberCapacity = 8;

class Team {
public:
    // Clears the rider's team fields and removes it; the others keep their numbers.
    void RemoveMember(Rider* rider);
    // The member with that number (the last one carrying it), or null.
    Rider* FindMember(uint16_t number);

    int32_t id = 0;
    // The member riders, owned; grows past 8 members.
    PtrArray* members = nullptr;
    int32_t riderType = 0;
    int32_t goals = 0;
    int32_t score = 0;
};

// RiderRef (world/matchServices.h) names a rider by team and member number.

// The team registry; null until the first JoinTeam.
extern PtrArray* gTeams;
// The local side and the opposing side.
extern Team* gHomeTeam;
extern Team* gAwayTeam;

// An id outside 0-8 is reported and taken as 0.
Team* JoinTeam(Rider* rider, int32_t id);
// Dissolves every team (the registry itself stays).
void ClearTeams();
Team* FindTeam(int32_t id);
// The first team of the registry whose id is not 0; null without registry.
Team* FirstTeam();
// The team after this one in the registry, or null.
Team* NextTeam(Team* team);
