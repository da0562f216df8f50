// Plays one generated sample level as a player would meet it, with the player's rider idle:
// the rules box and the countdown run through the referee before play starts, then the match
// runs on a stepped clock until the referee decides it, its time is up, or (in a race) every
// computer racer has finished or is out. What it gathers: goals by each side, each racer's laps
// and finish time, riders knocked out and what their health went to, falls of the player off
// its cycle with a computer rider scoring or touching it, the longest time a computer rider
// spent mounted below speed 1, and the longest time one went without progress: a racer through
// no gate, a ball or war rider no nearer to what it goes for. Header-only: the tests of the
// computer riders and the sweep of bench_ai share it.
#pragma once

#include "match/ai/aiController.h"
#include "match/matchHud.h"
#include "match/playState.h"
#include "match/referee.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "match/team.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/devFile.h"
#include "platform/core/floatMath.h"
#include "platform/core/settings.h"
#include "platform/network/netSession.h"
#include "sampleLevels.h"
#include "world/controller.h"
#include "world/frameLoop.h"
#include "world/gate.h"
#include "world/level.h"
#include "world/matchServices.h"
#include "world/pillar.h"
#include "world/popwall.h"
#include "world/vecOps.h"
#include "world/wall.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace aimatch {

// The player gives no input.
class IdleController : public Controller {
public:
    void SetControlWord(uint32_t) override {
        controlWord = 0;
        if (enabled && rider) rider->SetControlWord(0);
    }
};

// Where a rider's lost health went, by the state it was in when it lost it.
enum DamageWhile { kWhileMounted = 0, kWhileFalling = 1, kWhileOnFoot = 2, kDamageWhileCount };

struct RiderResult {
    int32_t riderType = 0;
    int32_t personality = -1; // -1: the player
    int32_t laps = 0;
    int32_t finishTicks = -1;   // race time at the last lap, -1 when not finished
    int32_t firstLapTicks = -1; // race time at the first lap, -1 when none
    int32_t out = 0;            // health gone (down) at the end (a racer: at its finish)
    int32_t outAfterFinish = 0; // a racer knocked out after it finished
    float damage[kDamageWhileCount] = {};
    int32_t longestStuckTicks = 0;
    int32_t stuckFromTick = -1;
    // In play without progress: a racer through no gate; a ball or war rider never nearer than
    // before to any object its plan aims at, with nothing caught or let go and nobody scoring.
    int32_t longestNoProgressTicks = 0;
    int32_t noProgressFromTick = -1;
    // Stretches without progress of kLongSpellTicks or more: the near misses of the stuck
    // measure, many more of them, so a change to the riders shows in fewer runs.
    int32_t longSpells = 0;
    // A racer's long stretches by the number of the gate it was making for (0: none, the last
    // for any number from there on).
    static constexpr int kSpellGates = 12;
    int32_t spellsAtGate[kSpellGates] = {};
    int32_t falls = 0;
    int32_t idleDown = 0; // lying or tumbling at the end, not out, handed no word any more
    int32_t ownGoals = 0; // goals put in its own team's goal (counted down from 0)
};

struct MatchResult {
    std::string fileName;
    int32_t mode = 0;
    uint32_t seed = 0;
    int32_t ticks = 0;     // ticks played after the start
    int32_t homeGoals = 0; // the player's side
    int32_t awayGoals = 0; // the computer riders' side
    int32_t pointsToWin = 0;
    int32_t timeLimit = 0;
    int32_t laps = 0;
    std::string result; // the referee's result, "" while undecided
    int32_t decidedTick = -1;
    int32_t playerDowns = 0;         // the player knocked off by a computer rider
    int32_t takedowns = 0;           // any rider knocked off with another scoring
    std::vector<RiderResult> riders; // computer riders, in list order
    uint32_t crc = 0;                // the match state at the end: equal runs, equal digests
};

inline bool IsMountedState(int32_t state) {
    return state == kRiderRiding || state == kRiderJostling;
}

inline bool IsMounted(const Rider* r) {
    return r->rocket && IsMountedState(r->state);
}

// How far a match is played: to its end, or until the computer riders first meet the goal of
// the mode (a goal by their side, the player taken down; a race always runs until every racer
// has finished or is out), or in the ball game until their side has the points to win.
enum class PlayTo { kEnd, kFirstGoal, kPointsToWin };

// Within this distance of the player's rider a computer rider off its cycle touches it.
inline constexpr float kTouchingDistance = 2.0f;
// Within this distance of the player's rider thrown off its cycle (where the cycle was) a
// computer rider's cycle has rammed it: two cycles side by side or nose to tail are 3-4 apart.
inline constexpr float kRammingDistance = 5.0f;
// Nearer by this much than ever before to an object aimed at is progress.
inline constexpr float kProgressDistance = 2.0f;
// A stretch without progress this long counts as stuck (one minute's worth at most is normal
// between two gates or two catches).
inline constexpr int32_t kNoProgressLimitTicks = 30 * 60;
inline constexpr int32_t kLongSpellTicks = 20 * 60;

// What a computer rider's plan aims at now: the object of its current step, or null.
inline GameObject* PlanTarget(const Rider* r) {
    if (!r->controller) return nullptr;
    auto* ai = static_cast<AiController*>(r->controller);
    AiCommand* step = ai->CurrentStep();
    return step ? step->Object() : nullptr;
}

// 1 when a computer rider's current step is the idle step of its personality: standing still
// on foot for a while after every plan.
inline bool PlanIdle(const Rider* r) {
    if (!r->controller) return false;
    AiCommand* step = static_cast<AiController*>(r->controller)->CurrentStep();
    return step && step->kind == kDontDoAnything;
}

// The number of the rocket's cables holding something.
inline int32_t HoldingCables(const Rider* r) {
    return r->rocket ? CountHoldingCables(r->rocket) : 0;
}

// 1 when a computer rider off its cycle and moving (on foot, jumping, thrown) touches the
// player's rider: what knocked the player off when it fell at that tick.
template <typename Tracks> bool ComputerRiderTouching(const Rider* player, const Tracks& tracks) {
    for (const auto& t : tracks) {
        const Rider* other = t.rider;
        const int32_t s = other->state;
        if (other == player || (s != kRiderOnFoot && s != kRiderJumping && s != kRiderTumbling))
            continue;
        const Vec3 d = Sub(other->position, player->position);
        if (Dot(d, d) < kTouchingDistance * kTouchingDistance) return true;
    }
    return false;
}

// 1 when a cycle a computer rider rides is where the player left its cycle: the ram that threw the
// player off when it fell from its cycle at that tick (a computer rider's ram scores nothing).
template <typename Tracks> bool ComputerCycleRamming(const Rider* player, const Tracks& tracks) {
    for (const auto& t : tracks) {
        const Rider* other = t.rider;
        if (other == player || !other->controller || !IsMounted(other)) continue;
        const Vec3 d = Sub(other->rocket->position, player->position);
        if (Dot(d, d) < kRammingDistance * kRammingDistance) return true;
    }
    return false;
}

// A rider (index into the result's riders) whose doings PlayMatch writes to stderr twice a
// second, -1 for none: position, speed, state, current step and how long without progress.
inline int32_t gTraceRider = -1;
// Ticks between two trace lines.
inline int32_t gTraceEvery = 30;
// With a trace: the arena's walls, pop-up walls, gates and pillars first.
inline int32_t gTraceMap = 0;

inline void PrintArenaMap() {
    for (ListNode* n = gWalls.head; n; n = n->next) {
        const Wall* w = static_cast<const Wall*>(n);
        if (!w->segment) continue;
        std::fprintf(stderr, "map wall kind %d top %.1f (%.0f %.0f)-(%.0f %.0f)\n", w->kind, w->top,
                     w->segment->start.x, w->segment->start.y, w->segment->end.x,
                     w->segment->end.y);
    }
    for (ListNode* n = gPopWalls.head; n; n = n->next) {
        const PopWall* w = static_cast<const PopWall*>(n);
        std::fprintf(stderr, "map popw type %d (%.0f %.0f)-(%.0f %.0f)\n", w->type,
                     w->frontEnds[0].x, w->frontEnds[0].y, w->frontEnds[1].x, w->frontEnds[1].y);
    }
    for (ListNode* n = gGates.head; n; n = n->next) {
        const Gate* g = static_cast<const Gate*>(n);
        std::fprintf(stderr, "map gate %d type %d (%.0f %.0f)-(%.0f %.0f)\n", g->number, g->type,
                     g->pointA.x, g->pointA.y, g->pointB.x, g->pointB.y);
    }
    for (ListNode* n = gPillars.head; n; n = n->next) {
        const GameObject* p = static_cast<const GameObject*>(static_cast<const Pillar*>(n));
        std::fprintf(stderr, "map pill (%.0f %.0f)\n", p->position.x, p->position.y);
    }
}

inline const char* StepKindName(int32_t kind) {
    static const char* const kNames[] = {"none",   "move",  "avoidPt", "avoidWall", "avoidH",
                                         "rotate", "get",   "attach",  "attachL",   "attachR",
                                         "free2",  "freeL", "freeR",   "toss",      "flail",
                                         "goAway", "idle",  "replay"};
    return kind >= 0 && kind < 18 ? kNames[kind] : "?";
}

inline std::string TagName(uint32_t tag) {
    std::string s;
    for (int i = 3; i >= 0; --i) {
        const char c = static_cast<char>((tag >> (8 * i)) & 0xff);
        s += c >= 32 && c < 127 ? c : '.';
    }
    return s;
}

// Plays one match. The caller has set up the data tree (gRootDirectory with a "levels"
// directory), the phase lists, and the player's rider with an IdleController as gLocalRider.
inline MatchResult PlayMatch(const mkdata::SampleLevel& sample, uint32_t seed, int32_t maxTicks,
                             PlayTo playTo = PlayTo::kEnd) {
    MatchResult out;
    out.fileName = sample.fileName;
    out.seed = seed;
    const int32_t mode = static_cast<int32_t>(sample.plan.mode);
    out.mode = mode;
    {
        std::vector<uint8_t> bytes;
        std::string error;
        sample.file.Encode(&bytes, &error);
        std::ofstream(std::string(gRootDirectory) + "/levels/" + sample.fileName, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    gGameMode = mode;
    gRandomSeed = seed;
    ResetSimulationClock();
    LoadLevel(0, mode, sample.plan.circuitIndex + 1, sample.plan.levelNumber, 0, 0);
    SetUpMatchHud();
    SetMatchClockStart();
    if (gTraceRider >= 0 && gTraceMap) PrintArenaMap();
    out.pointsToWin = gPointsToWin;
    out.timeLimit = gTimeLimit;
    out.laps = gLaps;

    struct Track {
        Rider* rider;
        int32_t index; // into out.riders, -1 for the player
        int32_t state;
        int32_t score;
        float health;
        int32_t stuck;
        // Progress: since when none, the gate last seen, what the cables held, the nearest
        // distance reached to each object aimed at since the last progress, and where the rider
        // was at the last progress.
        int32_t quietSince;
        const Gate* gate;
        int32_t holding;
        std::map<ObjectHandle, float> nearest;
        Vec3 quietFrom;
    };
    std::vector<Track> tracks;
    for (ListNode* node = gRiders.head; node; node = node->next) {
        auto* r = static_cast<Rider*>(node);
        Track t{r,          -1, r->state,       r->score,         r->health,
                0,          -1, r->currentGate, HoldingCables(r), {},
                r->position};
        if (r != gLocalRider) {
            t.index = static_cast<int32_t>(out.riders.size());
            RiderResult rr;
            rr.riderType = r->riderType;
            if (r->controller)
                rr.personality = static_cast<AiController*>(r->controller)->personality;
            out.riders.push_back(rr);
        }
        tracks.push_back(t);
    }

    int32_t started = -1;
    for (int32_t tick = 0; tick < maxTicks; ++tick) {
        StepWorld(1);
        if (RefereeStep(1) == 1) break;
        if (gPlayStarted && started < 0) started = gTickCount;
        bool scored = false;
        for (Track& t : tracks)
            scored = scored || (t.rider != gLocalRider && t.rider->score > t.score);
        bool racersDone = mode == kModeRace && started >= 0;
        for (Track& t : tracks) {
            Rider* r = t.rider;
            RiderResult* rr = t.index >= 0 ? &out.riders[size_t(t.index)] : nullptr;
            const bool fell = r->state == kRiderTumbling && t.state != kRiderTumbling;
            if (fell) {
                if (rr) ++rr->falls;
                if (scored && r->score <= t.score) {
                    ++out.takedowns;
                    if (r == gLocalRider) ++out.playerDowns;
                } else if (r == gLocalRider && IsMountedState(t.state) &&
                           (ComputerRiderTouching(r, tracks) || ComputerCycleRamming(r, tracks))) {
                    // Knocked off its cycle by a computer rider's body (one on foot walking
                    // into it, one thrown against it) or thrown by its cycle's ram: a takedown,
                    // though it scores nothing.
                    ++out.takedowns;
                    ++out.playerDowns;
                }
            }
            // Thrown, a rider is judged from where it gets up: one thrown across the arena,
            // walking back to its cycle hurt and slow, came nearer at every step and was still
            // taken for making no progress until it was back where it was thrown from.
            if (r->state == kRiderTumbling || r->state == kRiderLying ||
                r->state == kRiderGettingUp) {
                t.nearest.clear();
            }
            if (rr) {
                if (r->health < t.health) {
                    const int32_t s = t.state;
                    const int w = (s == kRiderRiding || s == kRiderJostling)  ? kWhileMounted
                                  : (s == kRiderOnFoot || s == kRiderJumping) ? kWhileOnFoot
                                                                              : kWhileFalling;
                    rr->damage[w] += t.health - r->health;
                }
                rr->laps = r->lapsDone;
                if (mode == kModeRace && rr->firstLapTicks < 0 && r->lapsDone >= 1)
                    rr->firstLapTicks = GetElapsedMatchTime();
                if (mode == kModeRace && rr->finishTicks < 0 && gLaps > 0 && r->lapsDone >= gLaps)
                    rr->finishTicks = GetElapsedMatchTime();
                // A racer's race ends at its finish: a knock-out in the milling about after it
                // is told apart from one that ended its race.
                const bool outNow = r->down || r->state == kRiderOut;
                if (mode == kModeRace && rr->finishTicks >= 0) {
                    rr->outAfterFinish = outNow && !rr->out;
                } else {
                    rr->out = outNow;
                }
                // Stuck: in play, mounted, enabled, racing on, below speed 1.
                const bool finished = rr->finishTicks >= 0;
                const bool inPlay = started >= 0 && r->controller && r->controller->enabled &&
                                    !finished && !rr->out;
                if (inPlay && IsMounted(r) &&
                    Dot(r->rocket->velocity, r->rocket->velocity) < 1.0f) {
                    if (t.stuck == 0 && rr->longestStuckTicks == 0) rr->stuckFromTick = gTickCount;
                    ++t.stuck;
                    if (t.stuck > rr->longestStuckTicks) {
                        rr->longestStuckTicks = t.stuck;
                        rr->stuckFromTick = gTickCount - t.stuck;
                    }
                } else {
                    t.stuck = 0;
                }
                // Progress, judged in play only: a stretch ends whenever the rider is out of it.
                if (!inPlay) {
                    t.quietSince = -1;
                } else {
                    bool progress = t.quietSince < 0 || scored;
                    if (mode == kModeRace) {
                        progress = progress || r->currentGate != t.gate;
                    } else {
                        const int32_t holding = HoldingCables(r);
                        progress = progress || holding != t.holding;
                        t.holding = holding;
                        // A rider standing still by its personality (its plan an idle
                        // step) waits as it should; one within the progress distance of its
                        // target has arrived and cannot get nearer: neither is stalled.
                        progress = progress || PlanIdle(r);
                        if (GameObject* target = PlanTarget(r)) {
                            const Vec3 at = r->rocket ? r->rocket->position : r->position;
                            const Vec3 d = Sub(target->position, at);
                            const float distance = FloatSqrt(d.x * d.x + d.y * d.y);
                            auto seen = t.nearest.find(target->handle);
                            // A target that moves off (a player thrown across the arena) is
                            // gone after as it should be when the rider has come nearer to
                            // where it is now than it was at the last progress.
                            const Vec3 e = Sub(target->position, t.quietFrom);
                            const float before = FloatSqrt(e.x * e.x + e.y * e.y);
                            if (distance < kProgressDistance ||
                                distance < before - kProgressDistance) {
                                progress = true;
                            } else if (seen == t.nearest.end()) {
                                t.nearest[target->handle] = distance;
                            } else if (distance < seen->second - kProgressDistance) {
                                progress = true;
                            }
                        }
                    }
                    t.gate = r->currentGate;
                    if (progress) {
                        t.quietSince = gTickCount;
                        t.nearest.clear();
                        t.quietFrom = r->rocket ? r->rocket->position : r->position;
                    }
                    const int32_t quiet = gTickCount - t.quietSince;
                    if (quiet == kLongSpellTicks) {
                        ++rr->longSpells;
                        const int32_t number = r->currentGate ? r->currentGate->number : 0;
                        ++rr->spellsAtGate[std::clamp(number, 0, RiderResult::kSpellGates - 1)];
                    }
                    if (quiet > rr->longestNoProgressTicks) {
                        rr->longestNoProgressTicks = quiet;
                        rr->noProgressFromTick = t.quietSince;
                    }
                }
                if (t.index == gTraceRider && gTickCount % gTraceEvery == 0) {
                    const Vec3 at = r->rocket ? r->rocket->position : r->position;
                    const Vec3 v = r->rocket ? r->rocket->velocity : r->velocity;
                    std::fprintf(stderr, "tick %d state %d at (%.0f %.0f %.0f) speed %.1f",
                                 gTickCount, r->state, at.x, at.y, at.z, FloatSqrt(Dot(v, v)));
                    if (const Rocket* c = r->rocket) {
                        const Vec3 f = c->rotation.Row(1);
                        std::fprintf(stderr, " nose (%.2f %.2f %.2f) word %x", f.x, f.y, f.z,
                                     r->controlWord);
                    }
                    if (r->controller) {
                        auto* ai = static_cast<AiController*>(r->controller);
                        if (AiCommand* step = ai->CurrentStep()) {
                            std::fprintf(stderr, " step %s %s to (%.0f %.0f)",
                                         StepKindName(step->kind), TagName(step->tag).c_str(),
                                         step->targetPoint.x, step->targetPoint.y);
                            if (GameObject* o = step->Object())
                                std::fprintf(
                                    stderr, " %s at (%.0f %.0f) dist %.1f", TagName(o->tag).c_str(),
                                    o->position.x, o->position.y,
                                    FloatSqrt(Dot(Sub(o->position, at), Sub(o->position, at))));
                        }
                        std::fprintf(stderr, " plan");
                        for (AiCommand* c = ai->head; c; c = c->next)
                            std::fprintf(stderr, " %s/%s", StepKindName(c->kind),
                                         TagName(c->tag).c_str());
                        std::fprintf(stderr, " holds %d", HoldingCables(r));
                    }
                    if (r->currentGate) {
                        const Gate* g = r->currentGate;
                        std::fprintf(stderr, " gate %d type %d cables %d%d%d", g->number, g->type,
                                     g->cables[0] ? 1 : 0, g->cables[1] ? 1 : 0,
                                     g->cables[2] ? 1 : 0);
                        std::fprintf(stderr, " line (%.0f %.0f)-(%.0f %.0f)", g->pointA.x,
                                     g->pointA.y, g->pointB.x, g->pointB.y);
                        if (const PopWall* w = g->popWall)
                            std::fprintf(stderr, " wall %d/%d", w->state, w->step);
                    }
                    // The nearest other cycle, for what a jostle met.
                    const Rocket* near = nullptr;
                    float nearest = 0.0f;
                    for (ListNode* n = gRockets.head; n; n = n->next) {
                        const Rocket* o = static_cast<const Rocket*>(n);
                        if (o == r->rocket) continue;
                        const float d = Dot(Sub(o->position, at), Sub(o->position, at));
                        if (!near || d < nearest) {
                            near = o;
                            nearest = d;
                        }
                    }
                    if (near) std::fprintf(stderr, " cycle %.1f", FloatSqrt(nearest));
                    const Rider* p = gLocalRider;
                    if (p)
                        std::fprintf(stderr, " | player state %d at (%.0f %.0f) health %.2f",
                                     p->state, p->position.x, p->position.y, p->health);
                    std::fprintf(stderr, " quiet %.1fs\n",
                                 t.quietSince >= 0 ? (gTickCount - t.quietSince) / 60.0 : 0.0);
                }
                if (mode == kModeRace && !finished && !rr->out) racersDone = false;
            }
            t.state = r->state;
            t.score = r->score;
            t.health = r->health;
        }
        if (gMatchDecided && out.decidedTick < 0) {
            out.decidedTick = started >= 0 ? gTickCount - started : 0;
            out.result = gMatchResult ? gMatchResult : "";
        }
        if (gMatchDecided || (racersDone && !out.riders.empty())) break;
        if (playTo == PlayTo::kPointsToWin && mode == kModeBall && gAwayTeam && gPointsToWin > 0 &&
            gAwayTeam->goals >= gPointsToWin) {
            break;
        }
        if (playTo == PlayTo::kFirstGoal && !out.riders.empty()) {
            bool met = false;
            if (mode == kModeBall) {
                met = gAwayTeam && gAwayTeam->goals > 0;
            } else if (mode == kModeWar) {
                met = out.playerDowns > 0;
            }
            // A race is played until every racer is through (or out): the racers' goal is to
            // finish.
            if (met) break;
        }
    }
    for (Track& t : tracks) {
        if (t.index < 0) continue;
        Rider* r = t.rider;
        out.riders[size_t(t.index)].ownGoals = r->ownGoals;
        out.riders[size_t(t.index)].idleDown =
            (r->state == kRiderLying || r->state == kRiderTumbling) && !r->down && r->controller &&
            !r->controller->enabled;
    }
    out.ticks = started >= 0 ? gTickCount - started : 0;
    out.homeGoals = gHomeTeam ? gHomeTeam->goals : 0;
    out.awayGoals = gAwayTeam ? gAwayTeam->goals : 0;
    out.crc = MatchStateCrc();
    gPlayStarted = 0;
    ClearMatchPanels();
    UnloadLevel(0);
    return out;
}

// How long a sweep lets a match run: a ball or war match to its time limit (and a little), a
// race to three minutes a lap.
inline int32_t TickLimit(const mkdata::SampleLevel& sample) {
    const int32_t countdown = 20 * 60;
    if (sample.plan.mode == mkdata::LevelMode::kRace)
        return sample.file.header.laps * 3 * 3600 + countdown;
    return sample.file.header.timeLimit + countdown;
}

} // namespace aimatch
