// The rider: the person on (or thrown off) a rocket cycle. A rigid body with its control word,
// its state machine (riding, tumbling, lying, getting up, on foot, out, jumping, jostling),
// race progress, reactions to hits and cables, health, animation, models and voice.
#pragma once

#include "platform/core/intrusiveList.h"
#include "world/matchServices.h"
#include "world/rigidBody.h"

#include <cstdint>

class AnimationMixer;
class AnimationScript;
class Cable;
class CableEnd;
class Controller;
class Gate;
class ListNode;
class ModelInstance;
class ParticlePool;
class Rocket;
class SoundVoice;
class StartMarker;
class Team;
struct CableSegment;
struct ContactRecord;
struct PlayerRecord;

// ---- rider types, states, reasons

inline constexpr int32_t kRiderTypeCount = 9;
// The special heavy rider: mass 75, team 0, skipped by ranking, scoring and several queries.
inline constexpr int32_t kRiderTypeHeavy = 8;

enum RiderState : int32_t {
    kRiderRiding = 0,
    kRiderTumbling = 1,
    kRiderLying = 2,
    kRiderGettingUp = 3,
    kRiderOnFoot = 4,
    kRiderOut = 5,
    kRiderJumping = 6,
    kRiderJostling = 7,
};

enum FallOffReason : int32_t {
    kFallThrown = 1,        // over-stretched cable, bail with the engine running, harmful coat
    kFallDive = 2,          // dive from standing
    kFallBlow = 3,          // thrown by a blow to the rocket
    kFallHooked = 4,        // hooked by a cable
    kFallStruckByCable = 5, // struck by a cable
    kFallKnockedDown = 6,   // hits, cable pull, blasts, clotheslines
};

// Modes of Rider::GoOnFoot.
enum GoOnFootMode : int32_t {
    kFootReset = 1,
    kFootKeepAnimation = 2, // after getting up or landing a jump
    kFootStepOffLeft = 3,
    kFootStepOffRight = 4,
};

// Kinds of Rider::Jostle.
enum JostleKind : int32_t {
    kJostleLeft = 0, // lean swings +0.8
    kJostleRight = 1,
    kJostleNone = 2,
    kJostleFront = 3,
    kJostleFront2 = 4,
    kJostleSideLeft = 5,
    kJostleSideRight = 6,
};

// Control bits the rider reads (the lean bits are the cycle's: kControlLeanLeft/Right).
inline constexpr uint32_t kControlTurnLeftOnFoot = 0x800;
inline constexpr uint32_t kControlTurnRightOnFoot = 0x1000;
inline constexpr uint32_t kControlRunForward = 0x2000;
inline constexpr uint32_t kControlBailDive = 0x4000;
inline constexpr uint32_t kControlJumpOnFoot = 0x8000;
inline constexpr uint32_t kControlMovementKeys =
    kControlTurnLeftOnFoot | kControlTurnRightOnFoot | kControlRunForward;

// ---- animation ids (0-38 on foot, 39-64 mounted; + 26 x the rocket's posture value)
enum RiderAnimation : int32_t {
    kAnimNone = -1,
    kAnimStand = 0,
    kAnimStandFidget = 1, // 1-5
    kAnimRunLimp = 6,     // 6-9 limp, hobble, jog, sprint
    kAnimRunSprint = 9,
    kAnimLyingFace = 10,
    kAnimLyingFaceFidget = 11, // 11-15
    kAnimLyingBack = 16,
    kAnimLyingBackFidget = 17, // 17-21
    kAnimGetUpFace = 22,       // 22-24
    kAnimGetUpBack = 25,       // 25-27
    kAnimDive = 28,
    kAnimFlail = 29,
    kAnimDrag = 30,
    kAnimFlailDead = 31,
    kAnimDragDead = 32,
    kAnimTwistLeft = 33,
    kAnimTwistRight = 34,
    kAnimJump = 35,
    kAnimJumpLanding = 36,
    kAnimJerkLoop = 37,
    kAnimJerk = 38,
    kAnimStopped = 39,
    kAnimRideLow = 40, // 40-42 low, medium, high
    kAnimRideMedium = 41,
    kAnimRideMediumToLow = 43,
    kAnimRideMediumToHigh = 44,
    kAnimLeanNegative = 45, // 45-47 by posture
    kAnimLeanNegativeMedium = 46,
    kAnimLeanPositive = 48, // 48-50 by posture
    kAnimLeanPositiveMedium = 49,
    kAnimJostleFrontCentre = 51,
    kAnimJostleFrontLeft = 52,
    kAnimJostleFrontRight = 53,
    kAnimJostleSideCentreLeft = 54,
    kAnimJostleSideLeft = 55,
    kAnimJostleSideCentreRight = 56,
    kAnimJostleSideRight = 57,
    kAnimVictory = 58, // 58-63
    kAnimBoost = 64,
};
inline constexpr int32_t kFirstMountedAnimation = 39;
inline constexpr int32_t kMountedAnimationSetSize = 26;
inline constexpr int32_t kAnimationLibrarySize = 117;

// ---- voice lines: catalogue entry = 19 x voice set + n
enum RiderVoiceLine : int32_t {
    kVoiceEffort = 28,
    kVoiceHooked = 29,
    kVoiceHookedOther = 30,
    kVoiceStruckByCable = 31,
    kVoiceStruckByBarbed = 32,
    kVoiceFallingCry = 33,
    kVoiceGettingUp = 34,
    kVoiceHitWall = 35,
    kVoiceStruckByRocket = 36,
    kVoiceStruckByBomb = 37,
    kVoiceKnockedDown = 38,
    kVoiceLightKnock = 39,
    kVoiceStrongJostle = 40,
    kVoiceRunningLoop = 41,
    kVoicePopUpWall = 42,
    kVoiceObstacleHit = 43,
    kVoiceRocketExplodes = 44,
    kVoiceCoatApplied = 45,
};
inline constexpr int32_t kVoiceSetSize = 19;
// Voice set by rider type: 0 male, 1 female (2, the male computer voice, is chosen at run time).
extern const int32_t kRiderVoiceSets[kRiderTypeCount];

// ---- model kinds of the rider (the shared ones are ModelKind, world/frontServices.h)
inline constexpr int32_t kModelRiderRunningShadow = 86;
inline constexpr int32_t kModelRiderTumblingShadow = 87;

inline constexpr uint32_t kRiderPhaseFlags = 0x3ef;
inline constexpr int32_t kRiderNameSize = 12;

class Rider : public RigidBody {
public:
    // A rider type outside 0-8 is reported and taken as 0.
    Rider(int32_t riderType, const Vec3& position, float heading, int32_t isPlayer);
    ~Rider() override;

    // The rider of a player; a record type outside 0-8 becomes 0 with a logged warning.
    static Rider* CreateForPlayer(PlayerRecord* record);
    // A computer rider at the marker; null for a marker type above 8 (reported).
    static Rider* CreateFromMarker(StartMarker* marker);

    // Prepares a player's rider, which outlives the level, for the next level.
    void Reset();

    // ---- control word and rocket
    void SetControlWord(uint32_t word);
    // Null dismounts.
    void PlaceOnRocket(Rocket* newRocket);
    void MountRocket(Rocket* newRocket);
    void CopyRocketState();
    // Takes at most 11 characters and terminates.
    void SetName(const char* text);

    // ---- GameObject overrides, in the order of the operations
    void GetFocusPoint(Vec3* out) override;
    void Update() override;
    void ApplyForces(int first) override;
    void IntegrateHalfStep() override;
    void IntegrateFullStep() override;
    void PrepareCollision() override;
    void CollideWithWorld() override;
    void FinishCollision() override;
    void RecordFrame() override;
    void PlaceModel() override;
    int IntersectCableSegment(CableSegment* segment) override;
    void AddAttachment(CableEnd* end) override;
    void RemoveAttachment(CableEnd* end) override;
    void HandleContact(ContactRecord* contact) override;
    void OnHitBy(GameObject* striker, ContactRecord* contact) override;
    void UpdateBounds() override;
    void ComputeWorldBoxes(CollisionState* state) override;

    // ---- states and moves
    void UpdateRiding();
    void UpdateTumbling();
    void UpdateLying();
    void UpdateGettingUp();
    void UpdateOnFoot();
    void UpdateJumping();
    void UpdateJostling();
    // Other is the cable for reasons 4 and 5.
    void FallOff(int32_t reason, GameObject* other);
    void GoOnFoot(int32_t mode);
    void Land();
    void Jostle(int32_t kind);
    void EndJostle();
    void ComputeFootSpeeds();
    void RequestVictoryAnimation();
    void RequestBoostAnimation();
    // Mounts an empty rocket touched on foot (collision pass and contacts).
    void MountTouchedRocket(Rocket* touched);

    // ---- race progress and headings
    void StartAtMarker(StartMarker* marker);
    void PassGate(Gate* gate);
    float GetHeading();
    float GetBodyHeading();
    Rider* FindNearestOpponent();

    // ---- animation, models and voice (riderAnimation.cpp)
    void PlayAnimation(int32_t id, float speed);
    void QueueAnimation(int32_t id, float speed);
    void AdvanceAnimation();
    // Puts the playing animation at a frame (recorded).
    void SeekAnimationFrame(int32_t frame);
    // The frame of the playing animation, -9999999 when none plays.
    float GetAnimationFrame();
    // 1 while the current animation still plays (has not ended and left the mixer).
    int IsAnimationPlaying();
    void UpdateShadow();
    // The marker above a team-mate or the network race's leader.
    void PlaceMarker();
    void PlaySound(int32_t n);
    void SetLoopingSound(int32_t flag);
    // Stops the running loop when it is on.
    void StopRunningLoop();

    // ---- hits, cables and health
    void JostleFromImpact(ContactRecord* contact, uint32_t strikerTag);
    void JostleFromCableContact(GameObject* object);
    void ThrowOff();
    void ThrowByBlast(float strength);
    void SetHookHeight(float height);
    int TakeCableTension(const Vec3& force);
    int CheckCableCrossing();
    int Damage(float amount);
    int IsOutOfPlay();
    // Force-feedback buffeting of the local player for an impulse of magnitude j.
    void Buffet(float j);
    void BuffetFixed(float strength, float seconds);

    // ---- fields, in order
    ParticlePool* particles = nullptr;
    int32_t noHighScore = 0;
    int32_t voiceSet = 0;
    int32_t runningLoop = 0;
    int32_t hardLandingCry = 0;
    int32_t riderType = 0;
    int32_t state = kRiderOnFoot;
    int32_t goalMark = 0;
    int32_t down = 0;
    int32_t hidden = 0;
    Controller* controller = nullptr;
    ModelInstance* bodyModel = nullptr;
    ModelInstance* shownShadow = nullptr;
    ModelInstance* markerModel = nullptr;
    ModelInstance* standingShadow = nullptr;
    ModelInstance* runningShadow = nullptr;
    ModelInstance* tumblingShadow = nullptr;
    uint32_t controlWord = 0;
    uint32_t previousWord = 0;
    uint32_t changedBits = 0;
    uint32_t newlyPressedBits = 0;
    int32_t playerKind = kPlayerKindComputer;
    SoundVoice* voice = nullptr;
    int32_t tetherExpiry = 0;
    Cable* tether = nullptr;
    float health = 1.0f;
    int32_t score = 0;
    int32_t ownGoals = 0;
    int32_t downTick = 0;
    int16_t teamId = 0;
    uint16_t memberNumber = 0;
    Team* team = nullptr;
    Gate* currentGate = nullptr;
    Gate* nextGate = nullptr;
    int32_t direction = 1;
    int32_t gateOrderIndex = 0;
    int32_t gatesPassed = 0;
    int32_t lapsDone = 0;
    float raceProgress = 0.0f;
    int32_t place = 0;
    Rocket* rocket = nullptr;
    int32_t victoryRequest = 0;
    int32_t victoryAnimation = kAnimVictory;
    int32_t boostRequest = 0;
    AnimationMixer* mixer = nullptr;
    AnimationScript* currentScript = nullptr;
    int32_t currentAnimation = kAnimNone;
    int32_t queuedAnimation = kAnimNone;
    float queuedSpeed = 1.0f;
    int32_t advanceCounter = 0;
    int32_t posture = 1;
    float lean = 0.0f;
    int32_t poseFrameCount = 0;
    float strain = 0.0f;
    int32_t dragTicks = 0;
    int32_t animationBeforeJerk = kAnimNone;
    CableEnd* followedHook = nullptr;
    int32_t groundTick = 0;
    int32_t faceDown = 0;
    float runInput = 0.0f;
    float runSpeed = 0.0f;
    float topRunSpeed = 0.0f;
    float runAcceleration = 0.0f;
    float runTurnInput = 0.0f;
    float runTurnRate = 0.0f;
    float topRunTurnRate = 0.0f;
    float runTurnAcceleration = 0.0f;
    float standTurnInput = 0.0f;
    float standTurnRate = 0.0f;
    float topStandTurnRate = 0.0f;
    float standTurnAcceleration = 0.0f;
    float pendingYaw = 0.0f;
    float yawRange = 360.0f;
    int32_t idleTick = 0;
    int32_t runAnimation = kAnimRunSprint;
    int32_t outTick = 0;
    float jostleTarget = 0.0f;
    float jostleStart = 0.0f;
    float jostleRate = 0.0f;
    int32_t jostleByAnimation = 0;
    float strongestJostle = 0.0f;
    char name[kRiderNameSize] = {};

    // Mirrors of the mixer for the state handlers: the playing script's frame count (0: none
    // playing), its frame position, the speed handed to the mixer each step, whether it loops.
    int32_t standInFrames = 0;
    float standInFrame = 0.0f;
    float standInSpeed = 1.0f;
    int32_t standInLoops = 0;
    // 1 once the ranking told of this racer being far from its gate (once per level).
    int32_t farGateLogged = 0;

private:
    // The mounting steps shared by the collision pass, contacts and PlaceOnRocket.
    void Mount(Rocket* newRocket);
    // Applies the pending yaw to the body (turn about Z) and clears it with the stand rate.
    void ApplyPendingYaw();
    // Turns the body upright with the heading of its forward axis (degrees about Z).
    void SetUprightHeading(float heading);
    // Shows the shown shadow again (recorded as shown) and clears the hidden flag.
    void ShowShadowAgain();
    // Dismounts: the rocket forgets the rider and the rider the rocket.
    void LeaveRocket();
    // The lean pose (45/48 + posture) shown and scrubbed by the lean.
    void ShowLeanPose(float oldLean, int32_t oldPosture);
    // Re-snaps a mounted rider to its rocket.
    void SnapToRocket();
    // The contact's own impulse pair, scaled down past a ratio of 100.
    void LimitContactImpulse(ContactRecord* contact, Vec3* linear, Vec3* angular, int second);
    void ApplyContactImpulse(const Vec3& linear, const Vec3& angular);
    int DraggedByRunningRocket(CableEnd* end);
    int CableHasRunningRocket(Cable* cable);
    // Phases of UpdateTumbling: jerking on a running rocket's cable, and the free tumble.
    void StruggleOnCable(CableEnd* first);
    void TumbleToRest(CableEnd* first);
    void EndJerk();
};

// Every live rider.
extern IntrusiveList<ListNode> gRiders;

// The ranked racers in place order, at most 7, null-terminated.
inline constexpr int32_t kRacePlaceCount = 7;
extern Rider* gRacePlaces[kRacePlaceCount + 1];
// Riders that have finished the race.
extern int32_t gFinisherCount;

// Ranks every racer by progress; each rider gets its place; the first 7 are listed.
void RankRacers();
// Every mounted rider of the team gets a victory request.
void CelebrateTeamScore(int32_t teamId);
// Puts waiting computer riders into play at free start markers.
void ReleaseWaitingRiders();
// Shows or hides a rider model, recorded as an event while the replay records.
void ShowRiderModel(ModelInstance* model);
void HideRiderModel(ModelInstance* model);
// Replay playback of a rider frame (0 for tag 21, 1 for tag 22).
void PlayBackRiderFrame(int32_t mounted);
// Marks the level's rider sounds for loading.
void PreloadRiderSounds();

// Test hooks: a library id holds a script of that many empty poses (0 unloads; the mixers are
// emptied first); ClearRiderAnimationScripts frees the whole library.
void LoadRiderAnimationScript(int32_t libraryId, int32_t frameCount);
void ClearRiderAnimationScripts();
int32_t RiderAnimationFrameCount(int32_t libraryId);
