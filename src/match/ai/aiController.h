// The computer riders' controller: a planner that replaces the offered control word with one
// of its own every fourth tick, through the same control bits as a player's input.
#pragma once

#include "platform/core/vector.h"
#include "world/controller.h"
#include "world/matchServices.h"
#include "world/objectHandle.h"

#include <cstdint>

class Bomb;
class Gate;
class GameObject;
class HarpoonTurret;
class Marker;
class Rider;
class Rocket;
class Wall;

enum AiCommandKind : int32_t {
    kUninitialized = 0,
    kMove = 1,
    kAvoidPoint = 2,
    kAvoidWall = 3,
    kAvoidHeight = 4,
    kRotation = 5,
    kGet = 6,
    kAttachEither = 7,
    kAttachLeft = 8,
    kAttachRight = 9,
    kFreeBoth = 10,
    kFreeLeft = 11,
    kFreeRight = 12,
    kToss = 13,
    kFlail = 14,
    kGoAway = 15,
    kDontDoAnything = 16,
    kReplay = 17,
};

// Behaviour bits; each personality is a set of them.
enum AiBehaviourFlags : uint32_t {
    kAiPatrol = 0x1,
    kAiSeekAhead = 0x2,
    kAiTargetOnly = 0x10,
    kAiHuntRiders = 0x20,
    kAiChaseOften = 0x40,
    kAiChaseHalf = 0x80,
    kAiChaseAlways = 0x100,
    kAiChainPillars = 0x400,
    kAiDropRiders = 0x800,
    kAiFlingRiders = 0x1000,
    kAiSwingTarget = 0x2000,
    kAiHoldTargetOnly = 0x4000,
    kAiDragTarget = 0x8000,
    kAiTossBalls = 0x10000,
    kAiDumpBalls = 0x20000,
    kAiSwingBalls = 0x40000,
    kAiFetchBombs = 0x80000,
    kAiRaceGates = 0x100000,
    kAiIdleOnFoot = 0x200000,
    kAiBailOut = 0x400000,
    kAiChaseOnFoot = 0x800000,
    kAiPatrolOnFoot = 0x1000000,
    kAiIgnoreRiderCables = 0x2000000,
};

inline constexpr int32_t kAiPersonalityCount = 19;
inline constexpr uint32_t kAiDefaultBehaviour = 0xA114;
extern const uint32_t kAiPersonalities[kAiPersonalityCount];

inline constexpr int32_t kAiNearbyCapacity = 8;
inline constexpr float kAiNarrowCone = 0.9604f;
inline constexpr float kAiWideCone = 0.49f;
inline constexpr float kAiFarDistanceSquared = 2.5e7f;
// How long a ball tossed at a goal is left to roll there (ticks).
inline constexpr int32_t kTossFollowTicks = 180;
// How long a cycle may rest before it turns out of where it is held, and how long it turns.
inline constexpr int32_t kAiWedgedTicks = 60;
inline constexpr int32_t kAiTurnOutTicks = 120;
// In war, the most a cycle rocking in place moves at, and how far it gets from where it came to
// rest, while it still counts as at rest.
inline constexpr float kAiRockingSpeed = 3.0f;
inline constexpr float kAiRockingReach = 1.5f;
// A racer that has passed no gate for this long is lost (ticks).
inline constexpr int32_t kAiLostRacerTicks = 480;
// A rider that has circled after a target on the move through a whole turn without getting to
// it runs on without circling for this long (ticks).
inline constexpr int32_t kAiCircleBreakTicks = 120;

// One object the rider perceives this think; distance is a squared ground distance.
struct NearbyEntry {
    GameObject* object = nullptr;
    uint32_t tag = 0;
    float distance = 0.0f;
};

// One step of the plan. The object is held by handle and resolved at every use, so a step
// whose object has gone is seen as such whatever its tag says.
struct AiCommand {
    AiCommand* next = nullptr;
    AiCommand* previous = nullptr;
    Vec2 targetPoint{};
    Vec3 targetPosition{};
    Vec2 direction{};
    Vec2 sideVector{};
    ObjectHandle object = kNullObjectHandle;
    uint32_t tag = 0;
    float distance = 0.0f;
    int32_t kind = kUninitialized;

    // The live object aimed at, or null (none, or gone).
    GameObject* Object() const;
};

class AiController : public Controller {
public:
    // Null when the allocation fails.
    static AiController* Create(int32_t personality);
    explicit AiController(int32_t personality);
    ~AiController() override;

    // The offered word is ignored: an enabled controller thinks when the tick is a multiple of
    // four and hands the new word to its rider; otherwise the rider keeps its last word.
    void SetControlWord(uint32_t word) override;
    void SetPersonality(int32_t id);
    // The rider this computer rider goes after (may be null).
    Rider* GetTargetRider();
    uint32_t ChooseStrategy();

    // ---- strategies
    int TryChaseTarget(AiCommand* step);
    uint32_t PlanWar(AiCommand* step);
    uint32_t PlanRace(AiCommand* step);
    uint32_t PlanBall(AiCommand* step);
    uint32_t PlanOnFoot(AiCommand* step);
    // A rider on foot: executes the aimed step when it faces it, else turns it toward it.
    uint32_t FaceAndExecute(AiCommand* step);
    // The nearest unplanned, unheld object ahead (else the nearest), kMove or kGet for an
    // anchor; 0 with an empty table.
    int AimAhead(AiCommand* step);
    // Heads for the next patrol marker; 1 when it aimed.
    int Patrol(AiCommand* step);
    // Looks ahead or patrols as the behaviour and the draw r allow; 1 when it aimed.
    int Roam(AiCommand* step, uint32_t r);
    // When the walk to the step's target comes into a turret's fire, the step becomes a walk to
    // a point round the turret, beyond its reach; 1 then.
    int AimRoundTurrets(AiCommand* step);
    // No command: faces the own ground point and gives an empty word.
    uint32_t Idle(AiCommand* step);

    // ---- think and commands
    uint32_t Think();
    // The word that turns a cycle wedged at rest out of where it is held, or 0.
    uint32_t Unwedge(Rocket* rocket);
    // Keeps when the racer last passed a gate (or the race began for it).
    void NoteRaceProgress();
    // A racer that has passed no gate for a long while comes round for its gate on a way of its
    // own: the word for that, or 0 for a racer that is not lost (or cannot be steered so now).
    uint32_t RecoverLostRacer(Rocket* rocket);
    // 1 when a war cycle moving at the ground velocity v after it came to rest rocks in place
    // against what holds it (now and then at a unit or two a second, never getting away from
    // where it came to rest): it counts as still at rest. Keeps the point where the rest began.
    int RocksInPlace(const Vec2& v);
    // The word that turns a rider on foot running on the spot away from what holds it, or 0.
    uint32_t UnblockOnFoot();
    // A rider on foot that has got no nearer the empty cycle its step goes for for some seconds
    // (nor onto it) gives that cycle up for a while and drops its plan.
    void ShunUnmountedCycle();
    uint32_t Execute(AiCommand* step);
    // Adds up how far the cycle has turned while the step circles after a target on the move;
    // after a whole turn without getting to it circling is given up for a while.
    void NoteCircling(const AiCommand* step, const Rocket* rocket);
    // 0 while circling is given up after a whole turn that got nowhere, else 1.
    int MayCircle() const;
    void SetCommand(AiCommand* step, GameObject* object, int32_t kind);
    void RefreshCommand(AiCommand* step);
    int IsCommandDone(AiCommand* step);
    int IsCommandInvalid(AiCommand* step);
    uint32_t ExecuteSteering(AiCommand* step);
    uint32_t ExecuteMove(AiCommand* step);
    uint32_t ExecuteAttach(AiCommand* step);
    uint32_t ExecuteFree(AiCommand* step);
    uint32_t ExecuteToss(AiCommand* step);
    uint32_t ExecuteReplay(AiCommand* step);
    uint32_t ExecuteOnFoot(AiCommand* step);
    void DropPlan();
    AiCommand* CurrentStep();

    // ---- perception
    void Perceive();
    void InsertNearby(GameObject* object, uint32_t tag, float distance);
    int CableHoldsChanged(Rocket* rocket);
    GameObject* PickObjectAhead(AiCommand* step, Rocket* rocket);
    GameObject* PickObjectAside(AiCommand* step, Rocket* rocket);
    // toward (when not null): only an anchor on the side of the motion the cycle turns to for
    // that direction.
    AiCommand* FindSwingAnchor(AiCommand* step, const Vec3& velocity, float limit,
                               const Vec2* toward = nullptr);
    NearbyEntry* FindNearby(const GameObject* object);

    // ---- steering
    uint32_t SteerThrottle(AiCommand* step, Rocket* rocket, const Vec2& v);
    uint32_t SteerPitch(AiCommand* step, Rocket* rocket, const Vec2& v);
    // Throttle and pitch together: where every riding step starts.
    uint32_t SteerSpeed(AiCommand* step, Rocket* rocket, const Vec2& v);
    uint32_t FireOpportunistic(AiCommand* step, Rocket* rocket, const Vec2& v);
    int CheckGatePillars(AiCommand* step);

    // ---- obstacles and held cables
    int ScanObstacle(AiCommand* step);
    int ScanPathObstacle(AiCommand* step);
    // Each fills a step and returns the step to execute.
    AiCommand* PlanHeightAvoid(AiCommand* step);
    AiCommand* PlanPointAvoid(AiCommand* step);
    AiCommand* PlanLineAvoid(AiCommand* step);
    AiCommand* PlanPillarDetour(AiCommand* step, AiCommand* previous, GameObject* pillar);
    void PlanHeldCables(AiCommand* step, Rocket* rocket);
    // Its parts: both cables holding (L and R); one holding a ball or bomb, a pillar, a rider
    // on foot (the release the kind that lets go of it).
    void PlanBothHeld(AiCommand* step, Rocket* rocket, GameObject* L, GameObject* R);
    void PlanHeldBall(AiCommand* step, Rocket* rocket, Bomb* held, int32_t release);
    void PlanHeldPillar(AiCommand* step, Rocket* rocket, GameObject* held, int32_t release);
    void PlanHeldRider(AiCommand* step, Rocket* rocket, GameObject* held, int32_t release);
    // Aims the step at the object (from the own ground position) with the kind.
    void AimHeldStep(AiCommand* step, GameObject* object, int32_t kind);
    // The best goal to toss at, else the target rider.
    GameObject* TossGoal(Rocket* rocket);
    // 1 when the step was made a kGet on an anchor ahead within 1000 units.
    int SwingOnAnchor(AiCommand* step, Rocket* rocket);

    // The rider's cycle, or null.
    Rocket* OwnRocket() const;
    // The ground velocity of the cycle, or the unit heading of the rider on foot.
    Vec2 GroundMotion() const;

    int32_t idleUntilTick = 0;
    int32_t nearbyCount = 0;
    NearbyEntry nearby[kAiNearbyCapacity];
    NearbyEntry* obstacle = nullptr;
    int32_t obstacleSide = 0;
    Vec2 ownGround{};
    Vec3 ownPosition{};
    int32_t obstacleScanned = 0;
    ObjectHandle lastPatrolMarker = kNullObjectHandle;
    AiCommand* head = nullptr;
    AiCommand* middle = nullptr;
    AiCommand* last = nullptr;
    int32_t shotCooldownTick = -1;
    int32_t personality = 0;
    uint32_t behaviour = 0;
    int32_t lastRiderState = 0;
    int32_t leftHolds = 0;
    int32_t rightHolds = 0;
    int32_t previousLeftHolds = 0;
    int32_t previousRightHolds = 0;
    // Network play's target, by handle so a player's rider that has gone is never read.
    ObjectHandle targetRider = kNullObjectHandle;
    // The "no target" warning is shown once per controller.
    int32_t targetWarningShown = 0;
    // The ball last tossed at a goal, left to roll there until the tick given: the rider
    // neither goes for it nor fires at it meanwhile.
    ObjectHandle tossedBall = kNullObjectHandle;
    int32_t tossedUntilTick = 0;
    // A cycle at rest: since when (-1 moving), and the turn out while it lasts.
    int32_t slowSinceTick = -1;
    int32_t escapeUntilTick = 0;
    uint32_t escapeWord = 0;
    int32_t escapeTries = 0; // turns out tried since the cycle came to rest
    Vec2 rockPoint{};        // where the cycle came to rest
    // A rider on foot: where it stood since when (-1 not running), and its turn away.
    Vec2 footPoint{};
    int32_t footSinceTick = -1;
    int32_t footEscapeUntilTick = 0;
    uint32_t footEscapeWord = 0;
    // A rider on foot going for an empty cycle: which, the nearest it got and since when (-1
    // not); and the cycle it gave up, until the tick given.
    ObjectHandle besideCycle = kNullObjectHandle;
    float besideCycleNearest = 0.0f;
    int32_t besideCycleSinceTick = -1;
    ObjectHandle shunnedCycle = kNullObjectHandle;
    int32_t shunnedUntilTick = 0;
    // A racer's progress: the gates and laps passed and the gate gone for when last seen, and
    // since when (-1 not yet seen; moved on by the time spent off the cycle) and when last noted; a
    // lost racer's side of its gate (0 none) and whether it is on its way back in through the gate
    // from the point it ran out to.
    int32_t progressGates = 0;
    int32_t progressLaps = 0;
    const Gate* progressGate = nullptr;
    int32_t progressSinceTick = -1;
    int32_t progressNotedTick = 0;
    int32_t lostSide = 0;
    int32_t lostComingIn = 0;
    // Circling after a target on the move: which, the heading at the last think and how far
    // the cycle has turned since it began (degrees, left positive); circling is given up until
    // the tick given.
    ObjectHandle circledTarget = kNullObjectHandle;
    Vec2 circledHeading{};
    float circledTurn = 0.0f;
    int32_t circlingGivenUpUntilTick = 0;
    // The tossed ball, while it is left alone; else null.
    GameObject* RollingTossedBall() const;
};

// ---- small tests shared by the planner

// b within about 11.5 degrees of a (ground vectors).
int IsInNarrowCone(const Vec2& a, const Vec2& b);
// b within about 45.6 degrees of a.
int IsInWideCone(const Vec2& a, const Vec2& b);
// Aims the step at the object (or clears the aim for none); the kind is left alone.
void AimCommand(AiCommand* step, GameObject* object, float ownX, float ownY);
// Copies the target, not the tag or the kind.
void CopyCommandTarget(const AiCommand* from, AiCommand* to);
// 1 when the step or one after it aims at the object.
int IsInPlan(const GameObject* object, const AiCommand* step);
int CountHoldingCables(Rocket* rocket);
int IsHeldByCables(const GameObject* object, Rocket* rocket);
int IsCableAnchor(const GameObject* object);
int AttachConflicts(const AiCommand* step, Rocket* rocket);
GameObject* FindBestGoal(GameObject* object);
GameObject* FindBestDispenser(GameObject* object);
GameObject* FindBestExplosiveBomb(GameObject* object);
// skip: a ball not to choose (null for none).
GameObject* FindBestBall(GameObject* object, const GameObject* skip = nullptr);
Marker* PickPatrolMarker(Marker* last);
// The lean toward the step's target; mayCircle 0 takes circling for getting nowhere whatever
// the target.
uint32_t SteerLean(AiCommand* step, Rocket* rocket, const Vec2& v, int mayCircle = 1);
// 1 when the point d (from the cycle) lies inside the circle the cycle moving at v turns on at
// full lean, on the point's side.
int IsInsideTurn(const Rocket* rocket, const Vec2& v, const Vec2& d);
// The square of the width of the circle the cycle moving at v turns on at full lean.
float TurnDiameterSquared(const Rocket* rocket, const Vec2& v);
// The way a cycle goes on the ground; a cycle at rest is judged by where it faces.
Vec2 GroundHeading(Rocket* rocket);
// Where the ray from `from` along u meets the line through a along e: *alongRay in lengths of u
// from `from`, *alongLine in lengths of e from a. False when the two are parallel.
bool RayMeetsLine(const Vec2& from, const Vec2& u, const Vec2& a, const Vec2& e, float* alongRay,
                  float* alongLine);
// 1 when circling the step's object gets the rider at it: a rider or a cycle on the move outside
// a race (it comes round to hook or bump it), a ball in the ball game (it comes round to catch
// it); never one standing still, a gate, pillar, goal, wall or the point of a detour.
int CirclingReaches(const AiCommand* step);
// 1 for a step outside a race on a rider or cycle standing still (ground speed below 1).
int IsStillChaseTarget(const AiCommand* step);
// The lean given, or none when the rider would turn toward a target inside its turning circle
// that circling does not reach.
uint32_t LeanToward(Rocket* rocket, const Vec2& v, const Vec2& d, uint32_t lean, int circling);
uint32_t SteerThroughGate(Rocket* rocket, AiCommand* step);
int IsRaceMode();
// kFreeLeft or kFreeRight: the cable to let go of, given what the left and right cables hold.
int32_t ChooseReleaseSide(const GameObject* left, const GameObject* right);
// The ground segment A-B of a line obstacle by the object's own tag: a wall's segment, a
// goal's side nearest to own (none beyond its reach), a pop wall's nearer face (the front one
// on ties), a cable's ends; 0 for anything else.
int LineObstacleSegment(GameObject* object, const Vec2& own, Vec2* a, Vec2* b);
// A harpoon turret that would fire at the rider on foot standing at the point (within its
// reach and the arc it aims within, both taken a little wide), or null.
HarpoonTurret* TurretFiringAtFoot(const Rider* rider, const Vec2& point);
// The point a rider on foot within the turret's fire walks to: straight away from the muzzle
// beyond its reach, or sideways out of the arc it aims within when that is the shorter walk.
Vec2 WayOutOfTurret(const HarpoonTurret* turret, const Vec2& from);
// 1 when a rider on foot walking straight from one point to the other comes into a turret's
// fire on the way (the end point included).
int WalkCrossesTurretFire(const Rider* rider, const Vec2& from, const Vec2& to);
// When the straight walk between the points comes into a turret's fire: the point round that
// turret, beyond its reach and reached without coming into any turret's fire, that makes the
// shortest way on; 1 then, else 0.
int TurretDetour(const Rider* rider, const Vec2& from, const Vec2& to, Vec2* via);
// A rider on foot that gets no nearer the empty cycle it goes for for this long gives the cycle
// up for the time given (ticks).
inline constexpr int32_t kAiCycleUnreachedTicks = 600;
inline constexpr int32_t kAiShunCycleTicks = 1800;
// Within this distance (squared) a rider on foot faces its target straight before it sets off.
inline constexpr float kAiNearOnFootSquared = 100.0f;
// 1 when a standing rider on foot with the heading faces the point d (from it) well enough to
// set off: within the narrow cone when it is near, within the wide cone farther away.
int FacesToSetOff(const Vec2& heading, const Vec2& d);
// 1 for an object at rest (ground speed below 1) within 4 units of a wall.
int LiesStillAgainstWall(const GameObject* object);
// 1 when the segments a-b and p-q cross (touching at an end is no crossing).
int SegmentsCross(const Vec2& a, const Vec2& b, const Vec2& p, const Vec2& q);
// 1 when the point lies within a unit of a wall other than the one given.
int MeetsOtherWall(const Wall* wall, const Vec2& p);
// 1 when a wall that meets other walls at both its ends (a piece of the arena's perimeter, say:
// it has no end to walk round) stands between the two points: a rider on foot cannot get from
// one to the other.
int IsWalledOff(const Vec2& from, const Vec2& to);
// 1 when a pillar a cable of the rocket holds is nearer than the obstacle.
int IsBeyondHeldPillar(Rocket* rocket, GameObject* obstacle);
// The far-end object a cable of the rocket holds (0 left, 1 right), or null.
GameObject* HeldObject(Rocket* rocket, int side);
// Ground part of a vector.
inline Vec2 Ground(const Vec3& v) {
    return Vec2{v.x, v.y};
}
