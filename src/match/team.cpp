// The team registry and rider references.
#include "match/team.h"

#include "match/rider.h"
#include "platform/core/ptrArray.h"
#include "platform/shell/main.h"

PtrArray* gTeams = nullptr;
Team* gHomeTeam = nullptr;
Team* gAwayTeam = nullptr;

namespace {

Team* TeamAt(int32_t index) {
    return static_cast<Team*>(gTeams->items[index]);
}

Rider* MemberAt(const PtrArray* members, int32_t index) {
    return static_cast<Rider*>(members->items[index]);
}

void ClearTeamFields(Rider* rider) {
    rider->teamId = 0;
    rider->memberNumber = 0;
    rider->team = nullptr;
}

// A full members array is replaced by one of twice the room, so a ninth member is listed.
void MakeRoom(Team* team) {
    PtrArray* members = team->members;
    if (members->count < members->capacity) return;
    auto* larger = new PtrArray(members->capacity * 2);
    for (int32_t i = 0; i < members->count; ++i) larger->Append(members->items[i]);
    delete members;
    team->members = larger;
}

} // namespace

// The rider's fields are cleared only while it belongs to this team, so a late call can't wipe its
// membership in another one.
void Team::RemoveMember(Rider* rider) {
    if (!rider) return;
    if (rider->team == this) ClearTeamFields(rider);
    if (members) members->Remove(rider);
}

Rider* Team::FindMember(uint16_t number) {
    if (!members) return nullptr;
    for (int32_t i = members->count - 1; i >= 0; --i) {
        Rider* rider = MemberAt(members, i);
        if (rider && rider->memberNumber == number) return rider;
    }
    return nullptr;
}

void RiderRef::Set(Team* team, uint16_t number) {
    teamId = static_cast<int16_t>(team ? team->id : 0);
    memberNumber = number;
}

// A rider without a team, or null, gives team 0 and member 0. JoinTeam hands out numbers from 1,
// so such a reference resolves to nobody.
void RiderRef::Set(Rider* rider) {
    teamId = static_cast<int16_t>(rider && rider->team ? rider->teamId : 0);
    memberNumber = rider && rider->team ? rider->memberNumber : 0;
}

RiderRef GetRiderRef(Rider* rider) {
    RiderRef ref;
    ref.Set(rider);
    return ref;
}

void RiderRef::Clear() {
    teamId = 0;
    memberNumber = 0;
}

// Looks the rider up again on each call and keeps no pointer, so a reference can outlive both
// rider and team.
Rider* RiderRef::Resolve() const {
    Team* team = FindTeam(teamId);
    return team ? team->FindMember(memberNumber) : nullptr;
}

// The registry is created here on the first call, even when the rider turns out to be null.
Team* JoinTeam(Rider* rider, int32_t id) {
    if (!gTeams) gTeams = new PtrArray(kTeamCount);
    if (id < 0 || id >= kTeamCount) {
        ReportError(0, "Internal error", "bad team ID\n");
        id = 0;
    }
    if (!rider) return nullptr;
    // Leaving the old team comes first, so a rider that joins its own team again isn't listed
    // twice.
    if (rider->team) rider->team->RemoveMember(rider);
    ClearTeamFields(rider);
    Team* team = FindTeam(id);
    if (!team) {
        team = new Team;
        team->id = id;
        team->members = new PtrArray(kTeamMemberCapacity);
        gTeams->Append(team);
    }
    // The first rider sets the type of the team; a team that has emptied takes the type of the
    // next one to join.
    if (team->members->count == 0) team->riderType = rider->riderType;
    MakeRoom(team);
    team->members->Append(rider);
    // The count after the append; a number still carried by an earlier member (after
    // departures) goes to the next free one, so every member keeps a number of its own.
    uint16_t number = static_cast<uint16_t>(team->members->count);
    while (team->FindMember(number)) ++number;
    // Set only after the search, during which the rider still carries 0 and can't match itself. If
    // members 1, 2 and 3 lose number 1, the next rider starts at 3, finds it taken and gets 4.
    rider->memberNumber = number;
    rider->teamId = static_cast<int16_t>(id);
    rider->team = team;
    return team;
}

// Clears each rider's team fields before its team is deleted, so no rider keeps a pointer to a
// freed team. The riders themselves are not deleted.
void ClearTeams() {
    if (!gTeams) return;
    while (gTeams->count > 0) {
        Team* team = TeamAt(0);
        gTeams->Remove(team);
        while (team->members && team->members->count > 0) {
            Rider* rider = MemberAt(team->members, 0);
            if (rider) ClearTeamFields(rider);
            team->members->Remove(rider);
        }
        delete team->members;
        delete team;
    }
    gHomeTeam = nullptr;
    gAwayTeam = nullptr;
}

Team* FindTeam(int32_t id) {
    if (!gTeams) return nullptr;
    for (int32_t i = gTeams->count - 1; i >= 0; --i) {
        if (TeamAt(i)->id == id) return TeamAt(i);
    }
    return nullptr;
}

Team* FirstTeam() {
    if (!gTeams) return nullptr;
    for (int32_t i = 0; i < gTeams->count; ++i) {
        if (TeamAt(i)->id != 0) return TeamAt(i);
    }
    return nullptr;
}

// Follows the order in which teams were created, not their ids. Unlike FirstTeam it doesn't skip
// team 0, which can turn up later in a walk.
Team* NextTeam(Team* team) {
    if (!gTeams || !team) return nullptr;
    int32_t index = -1;
    for (int32_t i = 0; i < gTeams->count; ++i) {
        if (TeamAt(i) == team) index = i;
    }
    if (index < 0 || index + 1 >= gTeams->count) return nullptr;
    return TeamAt(index + 1);
}
