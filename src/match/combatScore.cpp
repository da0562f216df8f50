/*
 * Turns combat events into points, messages, sounds and victory animations. Each scoring event
 * first drops missing riders and team mates, then hands its points to RecordScore, which rounds
 * them, adds them to the rider and the team, and updates the HUD. RecordScore does nothing outside
 * war mode, but the event sounds that follow it do not depend on the mode. All messages share one
 * panel, so when an event shows two, the later one stays.
 */
#include "match/combatScore.h"

#include "match/frontServices.h"
#include "match/matchHud.h"
#include "match/matchResults.h"
#include "match/playState.h"
#include "match/referee.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "match/team.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/floatMath.h"
#include "platform/display/displayDevice.h"
#include "platform/network/netLockstep.h"
#include "platform/network/netSession.h"
#include "world/bomb.h"
#include "world/collision.h"
#include "world/frameLoop.h"

#include <cstdio>

// Indexed by riderType; DisplayName's bound of 9 has to change together with this list.
const char* const kComputerRiderNames[9] = {"Brakk", "Selvi",  "Odrun", "Mirel", "Tascha",
                                            "Quill", "Harven", "Zoll",  "Warden"};

namespace {

constexpr int32_t kMessageSize = 100;

// A missing rider or one without a team matches nobody, so two riders without teams can score off
// each other.
bool SameTeam(const Rider* a, const Rider* b) {
    return a && b && a->team && a->team == b->team;
}

// The null test matters when there is no local rider: a missing rider would otherwise compare
// equal to it.
bool IsLocal(const Rider* rider) {
    return rider && rider == gLocalRider;
}

const char* DisplayName(const Rider* rider) {
    if (rider->playerKind == kPlayerKindComputer && rider->riderType >= 0 && rider->riderType < 9)
        return kComputerRiderNames[rider->riderType];
    return rider->name;
}

void PlayScoreSound(int32_t entry) {
    PlaySoundEntry(entry, nullptr);
}

// Every event but the spare parts: only when the local player takes part.
void PlayEventSound(const Rider* scorer, const Rider* victim) {
    if (!IsLocal(scorer) && !IsLocal(victim)) return;
    if (SameTeam(scorer, victim)) {
        PlayScoreSound(14);
        return;
    }
    // Masking with 3 gives an index from 0 to 3, so the table must keep exactly four entries.
    static const int32_t kEntries[4] = {16, 15, 14, 12};
    PlayScoreSound(kEntries[DeterministicRandom(0) & 3]);
}

void RequestVictory(Rider* scorer) {
    if (gGameMode == kModeWar && scorer) scorer->RequestVictoryAnimation();
}

// Scales by the scorer's speed at the moment of the event: 1000 at a factor of 1.25 becomes 1250.
// A scorer without a rocket gets the base unchanged.
int32_t FastPoints(Rider* scorer, int32_t base) {
    if (!scorer || !scorer->rocket) return base;
    return FloatToNearestInt(float(base) * ScoreSpeedFactor(scorer->rocket));
}

void ShowRespawnCountdown() {
    // A second fall while the countdown still runs starts it afresh instead of stacking panels.
    delete gCountdownPanel;
    const int32_t width = DisplayWidth();
    const int32_t height = DisplayHeight();
    gCountdownPanel =
        new CountdownPanel(kRespawnSeconds, width / 2, (height - kHudHeight) / 2 - 72, 1);
}

// "%s is down!" in network play (with the respawn countdown for the local rider), "%s is
// out!" for a computer rider in single play, nothing for the local rider in single play.
void ShowDownMessage(Rider* victim) {
    char text[kMessageSize];
    if (IsNetworkGame()) {
        if (IsLocal(victim)) ShowRespawnCountdown();
        std::snprintf(text, sizeof text, "%s is down!", victim->name);
    } else {
        if (IsLocal(victim)) return;
        std::snprintf(text, sizeof text, "%s is out!", DisplayName(victim));
    }
    ShowMessage(text, kScoreMessageMs);
}

} // namespace

void ShowMessage(const char* text, int32_t milliseconds) {
    // The old panel must leave the list before the pointer is overwritten, or it could no longer
    // be found to remove it.
    if (gScoreMessage) gMessageList->Remove(gScoreMessage);
    gScoreMessage = new ScoreMessagePanel(text ? text : "", milliseconds);
    gMessageList->Add(gScoreMessage);
}

int32_t QuantizeScore(int32_t points) {
    // Up to 100, points round to the nearest 10, above that to the nearest 25: 14 gives 10, 15
    // gives 20, 111 gives 100 and 112 gives 125. Fewer than 5 points round to 0, which RecordScore
    // drops.
    if (points <= 100) return (points + 5) - (points + 5) % 10;
    return (points + 13) - (points + 13) % 25;
}

float ScoreSpeedFactor(Rocket* rocket) {
    if (!rocket) return 1.0f;
    float low = 0.0f, mid = 0.0f, high = 0.0f;
    rocket->GetTopSpeeds(&low, &mid, &high);
    Vec3 velocity{};
    rocket->GetVelocity(&velocity);
    const float speed =
        FloatSqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    float factor = 1.0f;
    // The factor is 0.5 at the low speed and 1 at the middle one, then climbs towards 2 at the
    // high one, where the clamp stops it at 1.5. With speeds of 10, 20 and 40, moving at 15 gives
    // 0.75, 25 gives 1.25 and 30 or more gives 1.5. The comparisons of the speeds also keep both
    // divisions away from zero.
    if (speed >= mid) {
        if (high > mid) factor = 1.0f + (speed - mid) / (high - mid);
    } else if (mid > low) {
        factor = 0.5f + 0.5f * (speed - low) / (mid - low);
    } else {
        factor = 0.5f;
    }
    return FloatClamp(factor, 0.5f, 1.5f);
}

void RecordScore(Rider* scorer, Rider* victim, int32_t points, const char* eventName) {
    if (gGameMode != kModeWar || !scorer) return;
    const int32_t r = QuantizeScore(points);
    if (r < 1) return;
    // The rounded value is used for the rider, the team, the HUD and the message, so that they
    // agree.
    scorer->score += r;
    if (scorer->team) scorer->team->goals += r;
    char text[kMessageSize];
    if (!IsLocal(scorer)) {
        if (scorer->team && scorer->team == gAwayTeam) {
            AddToHudItem(gAwayScoreItem, r);
        } else if (gTeamPlay) {
            const bool otherSide = !gLocalRider || gLocalRider->team != scorer->team;
            AddToHudItem(otherSide ? gAwayScoreItem : gHomeScoreItem, r);
        } else {
            UpdateLeaderScoreItem();
        }
        // The victim serves only this message, so callers may pass null for it.
        if (IsNetworkGame() && IsLocal(victim)) {
            std::snprintf(text, sizeof text, "%s scores %s!", scorer->name, eventName);
            ShowMessage(text, kScoreMessageMs);
        }
        return;
    }
    AddToHudItem(gHomeScoreItem, r);
    std::snprintf(text, sizeof text, "%s! (%d points)", eventName, r);
    ShowMessage(text, kScoreMessageMs);
}

void RecordSmashScore(Rider* scorer, Rocket* struckRocket, const ContactRecord* contact) {
    if (!scorer || !struckRocket || !contact || scorer->playerKind == kPlayerKindComputer) return;
    Rider* victim = struckRocket->rider;
    if (!victim || SameTeam(scorer, victim)) return;
    if (struckRocket->mass <= 0.0f) return;
    // Impulse over mass is the change of speed the blow gave the rocket, worth 10 points per unit:
    // 3000 on a mass of 200 is 15, or 150 points. Changes of 1 or less do not score.
    const float q = contact->impulseMagnitude / struckRocket->mass;
    if (!(q > 1.0f)) return;
    RecordScore(scorer, victim, FloatToNearestInt(q * 10.0f), "Smash");
    PlayEventSound(scorer, victim);
}

void RecordYankScore(Rider* scorer, Rider* victim, int32_t basePoints) {
    if (!scorer || !victim || SameTeam(scorer, victim)) return;
    // The event's name is chosen from the base points before the speed factor is applied, so
    // callers must pass exactly 1000 for the "Off" form.
    RecordScore(scorer, victim, FastPoints(scorer, basePoints),
                basePoints == 1000 ? "Yank-Off" : "Yank-Down");
    PlayEventSound(scorer, victim);
    RequestVictory(scorer);
}

void RecordRamScore(Rider* scorer, Rider* victim, int32_t basePoints) {
    // A victim who is already down gives no more points, unlike in RecordYankScore, which does not
    // check this.
    if (!scorer || !victim || SameTeam(scorer, victim) || victim->down) return;
    RecordScore(scorer, victim, FastPoints(scorer, basePoints),
                basePoints == 1000 ? "Ram-Off" : "Ram-Down");
    PlayEventSound(scorer, victim);
    RequestVictory(scorer);
}

void RecordLineScore(Rider* scorer, Rider* victim, int32_t scoringFlag, int32_t basePoints) {
    // A zero scoringFlag cancels the whole event, sound included.
    if (!scorer || !victim || !scoringFlag || SameTeam(scorer, victim) || victim->down) return;
    RecordScore(scorer, victim, FastPoints(scorer, basePoints),
                basePoints == 500 ? "Clothesline" : "Tripline");
    PlayEventSound(scorer, victim);
}

void RecordMatchMakerScore(Rider* scorer, Rider* riderA, Rider* riderB) {
    if (!scorer || SameTeam(scorer, riderA) || SameTeam(scorer, riderB)) return;
    // RecordScore needs a victim only to tell the local player, so riderA is passed on just when
    // he is that player; the sound still gets riderA either way.
    Rider* victim = IsLocal(riderA) ? riderA : nullptr;
    RecordScore(scorer, victim, 5000, "Match-maker");
    PlayEventSound(scorer, victim ? victim : riderA);
    RequestVictory(scorer);
}

void RecordHungOutScore(Rider* scorer, Rider* victim) {
    if (!scorer || !victim || SameTeam(scorer, victim)) return;
    RecordScore(scorer, victim, 2000, "Hung out to dry");
    if (IsNetworkGame()) victim->downTick = gTickCount;
    // Comes after RecordScore, so where a down message is shown it replaces the points message.
    // The sound is the fixed entry 16, not a random pick.
    ShowDownMessage(victim);
    if (IsLocal(scorer) || IsLocal(victim)) PlayScoreSound(16);
    RequestVictory(scorer);
}

void RecordStringUpScore(Rider* scorer, Rider* victim) {
    if (!scorer || !victim || SameTeam(scorer, victim)) return;
    RecordScore(scorer, victim, 500, "String Up");
    PlayEventSound(scorer, victim);
    RequestVictory(scorer);
}

void RecordBallAndChainScore(Rider* scorer, Rider* victim) {
    if (!scorer || !victim || SameTeam(scorer, victim) || victim->down) return;
    RecordScore(scorer, victim, 1000, "Ball and Chain");
    PlayEventSound(scorer, victim);
    RequestVictory(scorer);
}

void RecordDragScore(Rider* scorer, Rider* victim) {
    if (!scorer || !victim || SameTeam(scorer, victim)) return;
    RecordScore(scorer, victim, 1000, "Out for a Drag");
    PlayEventSound(scorer, victim);
    RequestVictory(scorer);
}

void RecordSparePartsScore(Rider* scorer, Rider* victim) {
    if (!scorer || !victim || SameTeam(scorer, victim)) return;
    // The small bonus has no sound and no victory animation.
    RecordScore(scorer, victim, 100, "Spare Parts");
}

void RecordBlastScore(Bomb* bomb, Rider* victim, int32_t basePoints) {
    if (!bomb || !victim || victim->down) return;
    // Only a bomb that a rider has touched has an owner to credit.
    Rider* scorer = bomb->ownerRef.Resolve();
    if (!scorer) return;
    if (SameTeam(scorer, victim)) return;
    RecordScore(scorer, victim, basePoints, basePoints == 1000 ? "Blow-Off" : "Blow-Down");
    PlayEventSound(scorer, victim);
    RequestVictory(scorer);
}

// Reports a fall without giving points to anyone; in network play it also stamps the tick of the
// fall on the rider.
void AnnounceRiderDown(Rider* rider) {
    if (!rider) return;
    if (IsNetworkGame()) rider->downTick = gTickCount;
    ShowDownMessage(rider);
}
