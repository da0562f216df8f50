#include "sampleLevels.h"
#include "platform/core/floatMath.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace mkdata {

const char* const kSampleSceneryModels[] = {"tower.rwx", "crate.rwx", "shed.rwx"};
const int kSampleSceneryModelCount = 3;

namespace {

constexpr float kMargin = 20.0f;
constexpr float kCornerCut = 40.0f;
constexpr int kCycleTypes[8] = {0, 1, 2, 3, 5, 6, 8, 9};

struct Vec2f {
    float x, y;
};

// The arena rectangle of a plan and helpers to place things in it.
struct Frame {
    float x0, y0, x1, y1;
    explicit Frame(const LevelPlan& p)
        : x0(kMargin), y0(kMargin), x1(kMargin + p.width), y1(kMargin + p.height) {}
    float Cx() const { return (x0 + x1) * 0.5f; }
    float Cy() const { return (y0 + y1) * 0.5f; }
    // A point at fractions (u, v) of the rectangle.
    Vec3 At(float u, float v, float z = 0.0f) const {
        return Vec3{x0 + (x1 - x0) * u, y0 + (y1 - y0) * v, z};
    }
};

float HeadingOf(float dx, float dy) {
    return std::atan2(-dx, dy) * 180.0f / kPi;
}

WallRecord MakeWall(int kind, Vec2f a, Vec2f b, float top = 8.0f) {
    WallRecord w;
    w.position = Vec3{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, 0.0f};
    w.endA = Vec2{a.x, a.y};
    w.endB = Vec2{b.x, b.y};
    w.top = top;
    w.kind = kind;
    return w;
}

// The perimeter, clockwise seen from above so that every face looks inwards; long
// sides come in pieces, every third piece of a billboard level a billboard.
void AddPerimeter(LevelFile& f, const LevelPlan& p, const Frame& fr) {
    const Vec2f corners[4] = {{fr.x0, fr.y0}, {fr.x0, fr.y1}, {fr.x1, fr.y1}, {fr.x1, fr.y0}};
    int piece = 0;
    for (int side = 0; side < 4; ++side) {
        Vec2f a = corners[side];
        Vec2f b = corners[(side + 1) % 4];
        float length = std::hypot(b.x - a.x, b.y - a.y);
        int pieces = int(std::ceil(length / 200.0f));
        for (int i = 0; i < pieces; ++i, ++piece) {
            float t0 = float(i) / float(pieces);
            float t1 = float(i + 1) / float(pieces);
            Vec2f s{a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0};
            Vec2f e{a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1};
            int kind = (p.variant % 2 == 1 && piece % 3 == 1) ? 100 : p.perimeterKind;
            f.records.push_back(MakeWall(kind, s, e, p.perimeterKind == 1 ? 3.0f : 8.0f));
        }
    }
    // Cut corners: a cycle turning along one wall is led on along the next instead of wedging
    // itself nose first into the corner.
    if (p.cornerCut > 0.0f) {
        for (int side = 0; side < 4; ++side) {
            const Vec2f k = corners[side];
            const Vec2f from = corners[(side + 3) % 4];
            const Vec2f to = corners[(side + 1) % 4];
            auto toward = [&](Vec2f end) {
                const float length = std::hypot(end.x - k.x, end.y - k.y);
                return Vec2f{k.x + (end.x - k.x) * p.cornerCut / length,
                             k.y + (end.y - k.y) * p.cornerCut / length};
            };
            f.records.push_back(MakeWall(p.perimeterKind, toward(from), toward(to),
                                         p.perimeterKind == 1 ? 3.0f : 8.0f));
        }
    }
}

void AddArena(LevelFile& f, const LevelPlan& p) {
    ArenaRecord a;
    a.gridWidth = p.grid;
    a.gridHeight = p.grid;
    for (int y = 0; y < p.grid; ++y) {
        for (int x = 0; x < p.grid; ++x) a.cells[y * p.grid + x] = (x + y + p.variant) % 3;
    }
    f.records.push_back(a);
}

// A computer rider's personality that fits the mode: racers 4-6, ball players 7-13, fighters
// 0-3, 17 and 18; n varies it over the riders and levels.
int PersonalityFor(LevelMode mode, int n) {
    static const int kRace[] = {4, 5, 6};
    static const int kBall[] = {7, 8, 9, 10, 11, 12, 13};
    static const int kWar[] = {0, 1, 2, 3, 17, 18};
    switch (mode) {
    case LevelMode::kRace:
        return kRace[n % 3];
    case LevelMode::kBall:
        return kBall[n % 7];
    default:
        return kWar[n % 6];
    }
}

// The personality of the computer rider at index `opponent` among the level's start slots: the
// level's own where it names one, else one that fits the mode.
int PersonalityAt(const LevelPlan& p, int opponent) {
    if (opponent < int(p.personalities.size())) return p.personalities[size_t(opponent)];
    return PersonalityFor(p.mode, opponent + p.variant + 3 * p.circuitIndex);
}

MarkerRecord StartMarkerAt(Vec3 at, float heading, int slot) {
    MarkerRecord m;
    m.kind = 0;
    m.position = at;
    m.angles = Vec3{0.0f, 0.0f, heading};
    m.startSlot = slot;
    m.riderType = -1;
    m.cycleType = 0;
    m.flags = 2; // a free slot makes nothing unless a player stands on it
    m.startGate = 1;
    m.direction = 1;
    return m;
}

// Six start markers: slots 1 and 2 for the players, 3-6 for the computer riders.
void AddStarts(LevelFile& f, const LevelPlan& p, const Vec3 (&at)[6], float heading) {
    for (int slot = 1; slot <= 6; ++slot) {
        MarkerRecord m = StartMarkerAt(at[slot - 1], heading, slot);
        int opponent = slot - 3;
        if (opponent >= 0 && opponent < p.opponents) {
            m.riderType = (slot + p.variant) % 8;
            m.personality = PersonalityAt(p, opponent);
            m.cycleType = kCycleTypes[(slot + p.variant) % 8];
            m.flags = 0;
            // Default hook and cable kinds of the cycle: left hook, right hook, left cable,
            // right cable.
            m.options = 1;
            m.optionWords[0] = (slot + p.variant) % 6;
            m.optionWords[1] = (slot + 2 * p.variant) % 6;
            m.optionWords[2] = slot % 6;
            m.optionWords[3] = (slot + p.variant + 3) % 6;
            if (p.mode == LevelMode::kBall) {
                // Ball players hold a ball until they toss it: no suction hook (it lets go
                // after two seconds), lawn anchor (it pins the cycle to the floor on a miss)
                // or probe (its blast on letting go knocks the tossed ball off its line), and
                // no shrinking or stretching line.
                static const int kBallHooks[3] = {0, 2, 3};
                m.optionWords[0] = kBallHooks[(slot + p.variant) % 3];
                m.optionWords[1] = kBallHooks[(slot + 2 * p.variant) % 3];
                m.optionWords[2] = slot % 4;
                m.optionWords[3] = (slot + p.variant + 3) % 4;
            }
        }
        f.records.push_back(m);
    }
    // A fifth computer rider (on the circuits' last levels) a row behind slots 5 and 6.
    if (p.opponents > 4) {
        const float radians = heading * kPi / 180.0f;
        const Vec3 back{std::sin(radians) * 10.0f, -std::cos(radians) * 10.0f, 0.0f};
        MarkerRecord m = StartMarkerAt(
            Vec3{(at[4].x + at[5].x) * 0.5f + back.x, (at[4].y + at[5].y) * 0.5f + back.y, 0.0f},
            heading, 7);
        m.riderType = (7 + p.variant) % 8;
        m.personality = PersonalityAt(p, 4);
        m.cycleType = kCycleTypes[(7 + p.variant) % 8];
        m.flags = 0;
        f.records.push_back(m);
    }
    // A parked cycle of type 4 one place past the last start, in a slot of its own above the
    // riders' (and above the waiting riders' 7-12 of war levels): with zero kinds (it then
    // takes The Claw! and Barbed Wire!) in even variants, with kinds of its own in odd ones.
    MarkerRecord parked =
        StartMarkerAt(Vec3{2.0f * at[5].x - at[4].x, 2.0f * at[5].y - at[4].y, 0.0f}, heading, 13);
    parked.cycleType = 4;
    parked.flags = 0;
    parked.options = 1;
    if (p.variant % 2 == 1) {
        parked.optionWords[0] = 1;
        parked.optionWords[1] = 3;
        parked.optionWords[2] = 2;
        parked.optionWords[3] = 5;
    }
    f.records.push_back(parked);
}

void AddPlainMarkers(LevelFile& f, const Frame& fr) {
    const float spots[3][2] = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.5f, 0.75f}};
    for (int i = 0; i < 3; ++i) {
        MarkerRecord m;
        m.kind = 1;
        m.position = fr.At(spots[i][0], spots[i][1]);
        m.group = 1 + i;
        // Consecutive slots: computer riders patrol the plain markers in slot order.
        m.startSlot = 1 + i;
        f.records.push_back(m);
    }
}

void AddScenery(LevelFile& f, const LevelPlan& p, const Frame& fr) {
    SceneryRecord tower;
    tower.position = fr.At(0.06f, 0.94f);
    tower.angles = Vec3{0.0f, 0.0f, float(45 * p.variant)};
    SetModelName(tower.modelName, kSampleSceneryModels[0]);
    f.records.push_back(tower);
    if (p.variant % 2 == 1) {
        SceneryBoxRecord box;
        box.position = fr.At(0.9f, 0.08f);
        box.angles = Vec3{0.0f, 0.0f, p.variant % 4 == 3 ? 90.0f : 0.0f};
        SetModelName(box.modelName, kSampleSceneryModels[1 + (p.variant / 2) % 2]);
        box.sideFlags = 15;
        f.records.push_back(box);
    }
}

PillarRecord MakePillar(Vec3 at, int type) {
    PillarRecord pillar;
    pillar.position = at;
    pillar.type = type;
    return pillar;
}

void AddPillarField(LevelFile& f, const LevelPlan& p, const Frame& fr, int count) {
    static const int kTypes[6] = {0, 2, 3, 5, 6, 4};
    for (int i = 0; i < count; ++i) {
        float u = 0.3f + 0.4f * float(i % 3) / 2.0f;
        float v = 0.35f + 0.3f * float((i / 3) % 2) + 0.05f * float(i / 6);
        f.records.push_back(MakePillar(fr.At(u, v), kTypes[(i + p.variant) % 6]));
    }
}

DispenserRecord MakeDispenser(Vec3 at, float heading, int bombKind, bool launching) {
    DispenserRecord d;
    d.position = at;
    d.heading = heading;
    d.bombKind = bombKind;
    d.count = launching ? 5 : 10;
    d.interval = launching ? 480 : 600;
    if (launching) {
        d.mode = int32_t(0x80000002u); // launch values given, launching
        d.fuse = 300;
        d.launchSpeed = 12.0f;
        d.elevation = 55.0f;
        d.spread = 90.0f;
    }
    return d;
}

HarpoonRecord MakeTurret(Vec3 at, float heading, int kind, bool computersToo) {
    HarpoonRecord h;
    h.position = at;
    h.heading = heading;
    h.kind = kind;
    h.cableKind = 0;
    h.hookKind = 1;
    h.targetFlags = 0x1 | 0x2 | 0x4 | (computersToo ? 0x10 : 0);
    h.reach = 45.0f;
    h.pitchLimit = 30.0f;
    h.sweepHalfAngle = 70.0f;
    if (kind == 2) h.dispenser = MakeDispenser(at, heading, 7, false);
    return h;
}

// Free-standing turrets of kinds 0, 1 and 2 just beyond the row of bombs, facing it and
// away from the start line: the kinds, flags and timings vary with the level so that every
// turret path runs somewhere (records with and without the extended fields, a random hold,
// cable and hook kinds 0-5 and the right-hand cable set).
void AddTurrets(LevelFile& f, const LevelPlan& p, const Frame& fr) {
    const int n = p.circuitIndex * 3 + p.levelNumber + (p.network ? 5 : 0);
    static const int32_t kFlagSets[4] = {0x1 | 0x2 | 0x4, 0x1 | 0x10, 0x2 | 0x4 | 0x8 | 0x10, 0x8};
    for (int kind = 0; kind < 3; ++kind) {
        HarpoonRecord h;
        h.position = fr.At(0.3f + 0.2f * float(kind), 0.4f);
        h.position.y += 20.0f;
        h.heading = float(160 + 20 * kind);
        h.kind = kind;
        h.cableKind = (n + 2 * kind) % 6 + (kind == 1 && n % 2 ? 6 : 0);
        h.hookKind = (n + kind) % 6;
        h.targetFlags = kFlagSets[(n + kind) % 4];
        h.reach = 28.0f + 4.0f * float(kind);
        h.pitchLimit = 35.0f;
        h.sweepHalfAngle = 40.0f + 10.0f * float(kind);
        if ((n + kind) % 2 == 0) {
            h.targetFlags |= int32_t(0x80000000u);
            h.launchSpeed = 50.0f + 5.0f * float(kind);
            h.retractRate = 40.0f;
            h.holdTicks = kind == 1 ? -1 : 150;
            h.reloadTicks = 90;
        }
        if (kind == 2) h.dispenser = MakeDispenser(h.position, h.heading, 7 + n % 3, false);
        f.records.push_back(h);
    }
}

void BuildBall(LevelFile& f, const LevelPlan& p, const Frame& fr) {
    LevelHeader& h = f.header;
    h.timeLimit = p.minutes * 3600;
    h.pointsToWin = 3 + p.variant % 3;
    h.pointSpread = 2;
    h.ballsPerSpawn = 1;
    h.maxBalls = 2 + p.variant % 2;

    GoalRecord home;
    home.position = Vec3{fr.Cx(), fr.y0 + 30.0f, 0.0f};
    home.heading = 0.0f;
    // The computer riders let go of a ball from far out, and the narrower goals let too few
    // of their throws in: single-player arenas have the widest goals.
    home.size = p.network ? p.variant % 3 : 2;
    home.team = 1;
    GoalRecord away = home;
    away.position = Vec3{fr.Cx(), fr.y1 - 30.0f, 0.0f};
    away.heading = 180.0f;
    away.team = 2;
    f.records.push_back(home);
    f.records.push_back(away);

    AddPillarField(f, p, fr, 4 + 2 * (p.variant % 3));
    int ballKind = p.variant % 3 == 2 ? 2 : 0;
    f.records.push_back(MakeDispenser(fr.At(0.08f, 0.5f), 90.0f, ballKind, false));
    f.records.push_back(MakeDispenser(fr.At(0.92f, 0.5f), -90.0f, ballKind, false));
    BombRecord ball;
    ball.position = fr.At(0.5f, 0.5f, 0.5f);
    ball.kind = ballKind;
    f.records.push_back(ball);

    Vec3 starts[6];
    for (int i = 0; i < 6; ++i) starts[i] = fr.At(0.2f + 0.12f * float(i), 0.2f);
    AddStarts(f, p, starts, 0.0f);
}

GateRecord MakeGate(int number, int type, Vec3 at, float heading, Vec2f across) {
    GateRecord g;
    g.position = at;
    g.heading = heading;
    g.number = number;
    g.type = type;
    const float halfWidth = type == 2 ? 5.0f : 7.0f;
    g.pillarA = MakePillar(Vec3{at.x - across.x * halfWidth, at.y - across.y * halfWidth, 0.0f}, 1);
    g.pillarB = MakePillar(Vec3{at.x + across.x * halfWidth, at.y + across.y * halfWidth, 0.0f}, 1);
    if (type == 10) g.pillarA = MakePillar(at, 1);
    if (type == 2) {
        g.cableKinds[0] = 1;
        g.cableKinds[1] = -1;
        g.cableKinds[2] = 3;
    }
    if (g.HasPopWall()) {
        g.popWall.position = at;
        g.popWall.heading = heading;
        g.popWall.type = 3 + (number + type) % 2; // slow and fast walls
        g.popWall.triggerSpeed = 20.0f;
    }
    return g;
}

// The gate type of gate i: plain two-pillar gates, with the level's variant bringing in
// cables, a pop wall, a one-pillar gate, turned pillars and a banner.
int GateType(const LevelPlan& p, int i) {
    if (i < int(p.gateTypes.size()) && p.gateTypes[size_t(i)] >= 0) return p.gateTypes[size_t(i)];
    if (i == 0) return p.variant >= 2 ? 9 : 0;
    // Cables strung across a gate at 1.25 and 3.33 close it to a racing cycle, which hovers
    // near 2.8 and cannot hop to clear the low one: only the network levels, raced by players,
    // have such gates.
    if (i == 2 && p.variant >= 1 && p.network) return 2;
    if (i == 3 && p.variant >= 2) return 3 + (p.variant + p.levelNumber) % 3;
    // A gate of one pillar is passed by hooking the pillar, which a computer racer manages only
    // when it comes straight at it: arriving with the pillar beside it, it circles the pillar
    // at its slowest, the pillar abeam, out of the line its cables fly, for minutes. Only the
    // network levels have such gates.
    if (i == 4 && p.variant % 2 == 1 && p.network) return 10;
    if (i == 5 && p.variant >= 3) return 6;
    return 0;
}

void BuildRace(LevelFile& f, const LevelPlan& p, const Frame& fr) {
    LevelHeader& h = f.header;
    h.laps = p.laps;
    h.gatesPerLap = p.gates;
    for (int i = 0; i < p.gates; ++i) h.gateOrder[i] = i + 1;
    h.qualifyingTime = 3600 + 900 * p.gates;

    // Gates around an ellipse, counter-clockwise from the bottom, each across the course.
    float rx = (fr.x1 - fr.x0) * 0.5f - 60.0f;
    float ry = (fr.y1 - fr.y0) * 0.5f - 60.0f;
    Vec3 firstGate{};
    Vec2f firstTangent{};
    float firstHeading = 0.0f;
    for (int i = 0; i < p.gates; ++i) {
        float a = 2.0f * kPi * float(i) / float(p.gates);
        Vec3 at{fr.Cx() + rx * std::sin(a), fr.Cy() - ry * std::cos(a), 0.0f};
        Vec2f t{rx * std::cos(a), ry * std::sin(a)};
        float len = std::hypot(t.x, t.y);
        t = Vec2f{t.x / len, t.y / len};
        Vec2f across{t.y, -t.x};
        float heading = HeadingOf(t.x, t.y);
        if (i == 0) {
            firstGate = at;
            firstTangent = t;
            firstHeading = heading;
        }
        f.records.push_back(MakeGate(i + 1, GateType(p, i), at, heading, across));
    }

    // The grid stands behind gate 1 in two rows of three.
    Vec3 starts[6];
    Vec2f across{firstTangent.y, -firstTangent.x};
    for (int i = 0; i < 6; ++i) {
        float back = 25.0f + 10.0f * float(i / 3);
        float side = 5.0f * float(i % 3 - 1);
        starts[i] = Vec3{firstGate.x - firstTangent.x * back + across.x * side,
                         firstGate.y - firstTangent.y * back + across.y * side, 0.0f};
    }
    AddStarts(f, p, starts, firstHeading);
    // Every computer racer runs the course forward. One coming the other way meets the others
    // head on at every gate: two cycles closing at 80 units a second knocked it out (a third
    // of its health a ram) in most races of the levels that had one.

    SpoolRecord spool;
    spool.position = fr.At(0.5f, 0.5f, 0.5f);
    spool.cableKind = 1 + p.variant % 5;
    spool.hookKind = (p.variant % 2) ? 2 : 0;
    f.records.push_back(spool);
    PainterRecord painter;
    painter.position = fr.At(0.5f, 0.62f);
    painter.coatSpec = (p.variant % 3) | ((1 + p.variant % 7) << 8);
    painter.idleTime = 500;
    painter.sprayTime = 1300;
    painter.cycles = 999;
    f.records.push_back(painter);
    // Two pillars in the infield, on network levels only: a computer racer turning for its gate
    // hooks whichever lies ahead to swing around it, and with two abreast it swung from one to
    // the other and back, bouncing off them, for minutes.
    if (p.network) {
        f.records.push_back(MakePillar(fr.At(0.4f, 0.45f), 0));
        f.records.push_back(MakePillar(fr.At(0.6f, 0.45f), 3));
    }
}

// The heavy rider (type 8) on cycle type 4, two computer riders that wait until it is down
// (flags bit 0: cycle types 7 and 4), a rider on foot (no cycle) and two free start markers the
// waiting riders are released to.
void AddHeavyRiderAndWaitingRiders(LevelFile& f, const Frame& fr, int variant, int level) {
    struct Extra {
        int riderType, cycleType, flags;
    };
    const Extra extras[6] = {{8, 4, 0}, {2, 7, 1}, {5, 4, 1}, {6, -1, 0}, {-1, -1, 2}, {-1, -1, 2}};
    for (int i = 0; i < 6; ++i) {
        MarkerRecord m = StartMarkerAt(fr.At(0.2f + 0.12f * float(i), 0.22f), 0.0f, 7 + i);
        m.riderType = extras[i].riderType;
        m.cycleType = extras[i].cycleType;
        m.flags = extras[i].flags;
        // The rider on foot idles, patrols or chases on foot (by variant and level, so that
        // the levels hold all three); the others fight.
        m.personality = extras[i].cycleType < 0 ? 14 + (variant + level + i) % 3
                                                : PersonalityFor(LevelMode::kWar, variant + i);
        f.records.push_back(m);
    }
}

void BuildWar(LevelFile& f, const LevelPlan& p, const Frame& fr) {
    f.header.timeLimit = p.minutes * 3600;
    // Takedowns score hundreds of points: a target of a few takedowns, none in training.
    f.header.warPointsToWin = p.circuitIndex == 0 ? 0 : 2000 * p.circuitIndex;

    static const int kBombKinds[3] = {7, 8, 9};
    for (int i = 0; i < 4 + p.variant; ++i) {
        BombRecord bomb;
        bomb.position = fr.At(0.3f + 0.1f * float(i % 5), 0.4f + 0.15f * float(i / 5), 0.5f);
        bomb.kind = kBombKinds[i % 3];
        f.records.push_back(bomb);
    }
    f.records.push_back(MakeDispenser(fr.At(0.1f, 0.9f), 180.0f, 7, true));
    f.records.push_back(MakeDispenser(fr.At(0.9f, 0.9f), 180.0f, 9, true));

    for (int i = 0; i < 3; ++i) {
        PopWallRecord wall;
        wall.position = fr.At(0.25f + 0.25f * float(i), 0.6f);
        wall.heading = float(30 * i);
        wall.type = (i + p.variant) % 5;
        wall.triggerSpeed = 15.0f;
        // Timed walls start late: by a fixed offset, or by one drawn within their first wait.
        if ((wall.type == 1 || wall.type == 2) && i != 2) wall.startOffset = i == 0 ? 45 : -1;
        if (i == 2) { // timings given in the record
            wall.mode = -1;
            wall.timeDown = 120;
            wall.riseRate = 0.05f;
            wall.timeUp = 180;
            wall.fallRate = -0.05f;
        }
        f.records.push_back(wall);
    }

    for (int i = 0; i < 2; ++i) {
        PillarRecord pillar = MakePillar(fr.At(0.2f + 0.6f * float(i), 0.75f), 0);
        pillar.mounts = i == 0 ? 1 : 5;
        for (int m = 0; m < 3; ++m) {
            if (!(pillar.mounts & (1 << m))) continue;
            int kind = (m == 2 && p.variant >= 2) ? 2 : 1;
            // On single-player levels the pillars' probe turrets go for players only: turned on
            // the computer riders they hooked and blasted one knocked off beside them again and
            // again until it was out, and the idle player stood untouched.
            pillar.turrets[m] = MakeTurret(pillar.position, 180.0f, kind, p.network);
        }
        f.records.push_back(pillar);
    }
    AddPillarField(f, p, fr, 3);
    AddTurrets(f, p, fr);

    if (p.variant >= 1) {
        FlailRecord flail;
        flail.position = fr.At(0.5f, 0.28f);
        flail.layout = p.variant % 3;
        flail.flags = p.variant % 2;
        flail.weightKind = flail.flags ? 7 : 1;
        for (int i = 0; i < 4; ++i) {
            flail.armHeights[i] = 4.0f;
            flail.armHangs[i] = 2.5f;
        }
        f.records.push_back(flail);
        // A second flail of another layout, with weights of the other sort.
        FlailRecord second = flail;
        second.position = fr.At(0.9f, 0.62f);
        second.layout = (flail.layout + 1 + p.levelNumber) % 3;
        second.flags = 1 - flail.flags;
        second.weightKind = second.flags ? 7 + p.levelNumber % 3 : 0;
        for (int i = 0; i < 4; ++i) {
            second.armHeights[i] = 3.5f + 0.5f * float(i % 2);
            second.armHangs[i] = 2.0f + 0.25f * float(i);
        }
        f.records.push_back(second);
    }

    // Spools of every cable and hook kind over the levels, and a coat booth whose spec
    // names a set of coats.
    const int n = p.circuitIndex * 3 + p.levelNumber;
    static const int kSpoolHooks[5] = {0, 1, 2, 4, 5};
    for (int i = 0; i < 2; ++i) {
        SpoolRecord spool;
        spool.position = fr.At(0.88f, 0.3f + 0.15f * float(i), 0.5f);
        spool.cableKind = (n + 3 * i) % 6;
        spool.hookKind = kSpoolHooks[(n + 2 * i) % 5];
        f.records.push_back(spool);
    }
    static const uint32_t kCoatSets[4] = {0xfe, 0x06, 0x38, 0xc0};
    PainterRecord booth;
    booth.position = fr.At(0.12f, 0.45f);
    booth.coatSpec = int32_t(0x80000000u | (kCoatSets[n % 4] << 2) | uint32_t(n % 3));
    booth.heading = 90.0f;
    booth.idleTime = 400 + 100 * (n % 3);
    booth.sprayTime = 900;
    booth.cycles = 999;
    booth.phaseOffset = 60 * (n % 4);
    f.records.push_back(booth);

    Vec3 starts[6];
    for (int i = 0; i < 6; ++i) starts[i] = fr.At(0.2f + 0.12f * float(i), 0.12f);
    AddStarts(f, p, starts, 0.0f);
    // The fighters carry the Claw on their left: a hook of theirs on a cycle pulls its rider
    // off. With the other hooks a fighter that hooked the idle player's cycle only let go of
    // it again, and in some matches never took the player down.
    for (LevelRecord& record : f.records) {
        auto* m = std::get_if<MarkerRecord>(&record);
        if (m && m->kind == 0 && m->riderType >= 0 && m->options) m->optionWords[0] = 2;
    }
    if (p.variant >= 2) AddHeavyRiderAndWaitingRiders(f, fr, p.variant, p.levelNumber);
}

SampleLevel Build(const LevelPlan& p) {
    SampleLevel level;
    level.plan = p;
    static const char* const kPrefixes[3] = {"rb", "rr", "rw"};
    char name[32];
    if (p.network) {
        std::snprintf(name, sizeof name, "mp%s%02d.dat", kPrefixes[int(p.mode)], p.levelNumber);
    } else {
        std::snprintf(name, sizeof name, "%s%02d%02d.dat", kPrefixes[int(p.mode)], p.circuitIndex,
                      p.levelNumber);
    }
    level.fileName = name;

    LevelFile& f = level.file;
    f.header.mode = int(p.mode);
    f.header.levelNumber = p.levelNumber;
    f.header.flags = 1;
    f.header.circuitIndex = p.circuitIndex;
    f.header.difficulty = p.circuitIndex > 2 ? 2 : p.circuitIndex;
    f.header.sky = p.sky;
    f.header.theme = p.theme;

    Frame fr(p);
    AddArena(f, p);
    AddPerimeter(f, p, fr);
    if (p.variant >= 1) {
        f.records.push_back(MakeWall(1, Vec2f{fr.Cx() - 20.0f, fr.Cy() + 40.0f},
                                     Vec2f{fr.Cx() + 20.0f, fr.Cy() + 40.0f}, 3.0f));
    }
    switch (p.mode) {
    case LevelMode::kBall:
        BuildBall(f, p, fr);
        break;
    case LevelMode::kRace:
        BuildRace(f, p, fr);
        break;
    case LevelMode::kWar:
        BuildWar(f, p, fr);
        break;
    }
    AddPlainMarkers(f, fr);
    AddScenery(f, p, fr);
    return level;
}

LevelPlan Plan(const char* name, LevelMode mode, int circuit, int level, float width, float height,
               int variant, int opponents) {
    LevelPlan p;
    p.displayName = name;
    p.mode = mode;
    p.circuitIndex = circuit;
    p.levelNumber = level;
    p.width = width;
    p.height = height;
    p.variant = variant;
    p.opponents = opponents;
    p.perimeterKind = (variant % 4 == 2) ? 1 : (variant % 4 == 3 ? 12 : 0);
    p.grid = 3 + (variant + level) % 4;
    p.theme = (variant + circuit) % 7;
    p.sky = (variant == 3) ? 9 + circuit : 0;
    p.minutes = 3 + circuit;
    p.laps = 2 + circuit;
    p.gates = 5 + (variant + level) % 4;
    return p;
}

// A plan with the level's own choices (see LevelPlan).
LevelPlan WithRiders(LevelPlan p, std::vector<int> personalities) {
    p.personalities = std::move(personalities);
    return p;
}

LevelPlan WithGateTypes(LevelPlan p, std::vector<int> gateTypes) {
    p.gateTypes = std::move(gateTypes);
    return p;
}

std::vector<SampleLevel> BuildAll() {
    using M = LevelMode;
    const LevelPlan plans[] = {
        // Ball: training, circuit 1, circuit 2. The first training level is the player's alone
        // (a ball game without opponents); on the second one computer rider plays.
        Plan("Ball Basics", M::kBall, 0, 1, 300, 300, 0, 0),
        WithRiders(Plan("Goal Practice", M::kBall, 0, 2, 340, 300, 1, 1), {7}),
        // Mostly riders that toss every ball they catch at a goal (personality 7): the ones that
        // let go of half their catches beside them or swing them around anchors (8-13) scored
        // a goal or two a match. Those ride on the second circuit.
        WithRiders(Plan("Grass Bowl", M::kBall, 1, 1, 400, 360, 0, 1), {7}),
        WithRiders(Plan("Cement Court", M::kBall, 1, 2, 460, 400, 1, 2), {7, 7}),
        WithRiders(Plan("Twin Posts", M::kBall, 1, 3, 500, 420, 2, 3), {7, 7, 7}),
        WithRiders(Plan("Dirt Pit", M::kBall, 2, 1, 520, 480, 3, 3), {7, 7, 11}),
        WithRiders(Plan("Long Field", M::kBall, 2, 2, 640, 360, 2, 4), {7, 7, 7, 13}),
        WithRiders(Plan("Pillar Maze", M::kBall, 2, 3, 600, 600, 1, 5), {7, 8, 9, 10, 12}),
        // Race.
        Plan("Gate Run", M::kRace, 0, 1, 360, 360, 0, 0),
        Plan("First Laps", M::kRace, 0, 2, 420, 380, 1, 0),
        Plan("Oval One", M::kRace, 1, 1, 480, 400, 0, 2),
        // Racers that only race: a racer that chases the idle player half the time (personality
        // 6) loses minutes a lap at the start line; it fights on Crossfire instead.
        WithRiders(Plan("Figure Loop", M::kRace, 1, 2, 520, 460, 1, 3), {5, 4, 5}),
        WithRiders(Plan("Outer Ring", M::kRace, 1, 3, 560, 480, 2, 3), {4, 5, 4}),
        // Two half-time chasers of the idle player and a barbed cable gate where the track
        // turns kept the riders from lapping: no chaser, and a plain third gate.
        WithGateTypes(
            WithRiders(Plan("Pop-up Alley", M::kRace, 2, 1, 600, 520, 2, 4), {5, 4, 5, 4}),
            {-1, -1, 0}),
        WithRiders(Plan("Cable Gates", M::kRace, 2, 2, 640, 560, 3, 4), {4, 5, 4, 5}),
        WithRiders(Plan("Grand Circuit", M::kRace, 2, 3, 660, 660, 3, 5), {4, 5, 4, 5, 4}),
        // War.
        // The training levels' riders are half-time chasers that may hook the target's cycle:
        // the always-chasers never fire at the target's cycle and circled the idle player. One
        // alone, chasing half the time, now and then spent a whole match without taking the idle
        // player down (wedged, or turning away along the wall behind the player): two.
        WithRiders(Plan("Bomb School", M::kWar, 0, 1, 320, 320, 0, 2), {2, 2}),
        WithRiders(Plan("Turret Drill", M::kWar, 0, 2, 360, 340, 1, 2), {2, 2}),
        // Two chasers that may hook the target's cycle: the patroller never went after anyone,
        // and a rider that fires only at its target (personality 3) never fires at its target's
        // cycle, and took the idle player down only by ramming it.
        WithRiders(Plan("Skirmish", M::kWar, 1, 1, 420, 400, 0, 2), {2, 2}),
        // The racers' half-time chaser (personality 6) fights here in place of a patroller.
        WithRiders(Plan("Crossfire", M::kWar, 1, 2, 480, 440, 1, 3), {6, 18, 0}),
        Plan("Minefield", M::kWar, 1, 3, 520, 500, 2, 3),
        Plan("Fortress", M::kWar, 2, 1, 560, 540, 3, 4),
        Plan("Flail Yard", M::kWar, 2, 2, 600, 500, 2, 4),
        Plan("Last Stand", M::kWar, 2, 3, 660, 620, 3, 4),
    };
    struct NetPlan {
        const char* name;
        M mode;
        int level;
        float width, height;
        int variant;
    };
    const NetPlan netPlans[] = {
        {"Arena of War", M::kWar, 1, 500, 500, 1}, {"Bomb Bay", M::kWar, 2, 600, 460, 2},
        {"Turret Town", M::kWar, 3, 640, 640, 3},  {"Home and Away", M::kBall, 1, 460, 420, 0},
        {"Ball Field", M::kBall, 2, 560, 440, 1},  {"Big Bowl", M::kBall, 3, 640, 600, 2},
        {"Loop Race", M::kRace, 1, 480, 440, 0},   {"Ring Race", M::kRace, 2, 580, 520, 2},
        {"Pylon Chase", M::kRace, 3, 660, 600, 3},
    };
    std::vector<SampleLevel> levels;
    // Every single-player arena has its corners cut: a computer rider driven into a square
    // corner, nose first, pinned there by its own thrust, could not turn out of it.
    for (LevelPlan p : plans) {
        if (p.cornerCut <= 0.0f) p.cornerCut = kCornerCut;
        levels.push_back(Build(p));
    }
    for (const NetPlan& n : netPlans) {
        LevelPlan p = Plan(n.name, n.mode, 3, n.level, n.width, n.height, n.variant, 0);
        p.network = true;
        levels.push_back(Build(p));
    }
    return levels;
}

const char* ModeName(LevelMode mode) {
    switch (mode) {
    case LevelMode::kBall:
        return "Ball";
    case LevelMode::kRace:
        return "Race";
    case LevelMode::kWar:
        return "War";
    }
    return "Ball";
}

std::string Lower(std::string text) {
    for (char& c : text) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

} // namespace

const std::vector<SampleLevel>& SampleLevels() {
    static const std::vector<SampleLevel> levels = BuildAll();
    return levels;
}

std::vector<std::vector<const SampleLevel*>> SampleCircuits(LevelMode mode) {
    std::vector<std::vector<const SampleLevel*>> circuits;
    for (const SampleLevel& level : SampleLevels()) {
        if (level.plan.network || level.plan.mode != mode) continue;
        size_t c = size_t(level.plan.circuitIndex);
        if (circuits.size() <= c) circuits.resize(c + 1);
        circuits[c].push_back(&level);
    }
    return circuits;
}

std::vector<const SampleLevel*> SampleNetworkLevels(LevelMode mode) {
    std::vector<const SampleLevel*> list;
    for (const SampleLevel& level : SampleLevels()) {
        if (level.plan.network && level.plan.mode == mode) list.push_back(&level);
    }
    return list;
}

std::string CircuitListText(LevelMode mode) {
    auto circuits = SampleCircuits(mode);
    std::string text = std::to_string(circuits.size()) + "\n";
    for (const auto& circuit : circuits) {
        text += std::to_string(circuit.size()) + "\n";
        for (const SampleLevel* level : circuit) text += level->plan.displayName + "\n";
    }
    return text;
}

std::string NetworkListText(LevelMode mode) {
    auto list = SampleNetworkLevels(mode);
    std::string text = std::to_string(list.size()) + "\n";
    for (const SampleLevel* level : list) text += level->plan.displayName + "\n";
    return text;
}

std::string CircuitListName(LevelMode mode) {
    return Lower(ModeName(mode)) + "lvls.rss";
}

std::string NetworkListName(LevelMode mode) {
    return "mp" + Lower(ModeName(mode)) + "l.rss";
}

} // namespace mkdata
