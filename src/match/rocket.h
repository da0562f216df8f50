// The rocket cycle a rider sits on: a rigid body that hovers below a ceiling, steered by the
// rider's control word through three controllers, with its models, engine, coat, two cable
// launchers, handling values, damage zones and the local player's force-feedback effects.
#pragma once

#include "match/cycleTables.h"
#include "platform/core/intrusiveList.h"
#include "world/replayRecorder.h"
#include "world/rigidBody.h"

#include <cstdint>

class Cable;
class CableEnd;
class Debris;
struct ModelInstance;
class ParticlePool;
class Rider;
class SmokeEmitter;
class StartMarker;
class Voice;
struct CableSegment;
struct ContactRecord;
struct PlayerRecord;
namespace port::rwl {
struct RwlClump;
}

// ---- engine, coats

enum RocketEngineState : int32_t {
    kEngineOff = 0,
    kEngineIdle = 1,
    kEngineCruise = 2,
    kEngineFullThrust = 3,
};

enum CoatKind : int32_t {
    kCoatNone = 0,
    kCoatCoolant = 1,
    kCoatCableRepellent = 2,
    kCoatStealth = 3,
    kCoatAero = 4,
    kCoatAcidBath = 5,
    kCoatRedBooster = 6,
    kCoatBlueBooster = 7,
};
inline constexpr int32_t kCoatKindCount = 8;

// Indexed by coat; entry 0 is the empty name / no ticks.
extern const char* const kCoatNames[kCoatKindCount];
extern const int32_t kCoatDurations[kCoatKindCount];

// ---- control bits the cycle reads
inline constexpr uint32_t kControlFireLeft = 0x1;
inline constexpr uint32_t kControlFireRight = 0x2;
inline constexpr uint32_t kControlLeanLeft = 0x10;
inline constexpr uint32_t kControlLeanRight = 0x20;
inline constexpr uint32_t kControlPitchDown = 0x40;
inline constexpr uint32_t kControlPitchUp = 0x80;
inline constexpr uint32_t kControlJoinRelease = 0x100;
inline constexpr uint32_t kControlAccel = 0x200;
inline constexpr uint32_t kControlBrake = 0x400;

// ---- model kinds of the cycle (the shared ones are ModelKind, world/frontServices.h)
inline constexpr int32_t kModelRiderBody = 4;
inline constexpr int32_t kModelRightPart = 6;
inline constexpr int32_t kModelLeftPart = 7;
inline constexpr int32_t kModelLeftExhaust = 8;
inline constexpr int32_t kModelRightExhaust = 9;
inline constexpr int32_t kModelDamagedBody = 10;
inline constexpr int32_t kModelDamagedRightPart = 11;
inline constexpr int32_t kModelDamagedRightExhaust = 12;
inline constexpr int32_t kModelDamagedLeftPart = 13;
inline constexpr int32_t kModelDamagedLeftExhaust = 14;
inline constexpr int32_t kModelWreckPiece = 27; // + cycle type
inline constexpr int32_t kModelLeftCable = 88;  // + cable kind
inline constexpr int32_t kModelRightCable = 94; // + cable kind

// ---- handling (grades 1-5, stored grade 1 first)

inline constexpr int32_t kHandlingGrades = 5;

// Grades of a cycle type, in this order.
struct CycleHandlingRow {
    int32_t pitch, lean, drive, speed, idle, mass;
};
extern const CycleHandlingRow kCycleHandlingRows[kCycleTypeCount];
extern const float kRocketMass[kHandlingGrades];

struct PitchHandling {
    float anglePerInput; // degrees
    float inputRate;     // per tick
    float gain;          // x mass
    float damping;
    float torqueLimit;          // x mass
    float verticalDamping;      // x mass
    float verticalDampingLimit; // x mass
};
struct LeanHandling {
    float yawCommand;
    float inputRate;
    float yawGain; // x mass
    float yawDamping;
    float yawTorqueLimit; // x mass
    float rollAnglePerInput;
    float rollGain; // x mass
    float rollDamping;
    float rollTorqueLimit;   // x mass
    float sidewaysGrip;      // x mass
    float sidewaysGripLimit; // x mass
};
struct TopSpeeds {
    float fullThrust, cruise, idle;
};
struct DriveForces {
    float fullThrust, cruise; // per unit mass; stored x mass
};
extern const PitchHandling kPitchHandling[kHandlingGrades];
extern const LeanHandling kLeanHandling[kHandlingGrades];
extern const TopSpeeds kTopSpeeds[kHandlingGrades];
extern const DriveForces kDriveForces[kHandlingGrades];
extern const float kIdleDriveForce[kHandlingGrades];
extern const float kFlameJitter[16];

// The 24 handling values a rocket keeps, scaled.
struct RocketHandling {
    PitchHandling pitch;
    LeanHandling lean;
    TopSpeeds topSpeeds;
    DriveForces drive;
    float idleDrive;
};

// ---- force feedback grade tables
extern const float kSpringStiffnessByGrade[kHandlingGrades];
extern const float kJoltStrengthByGrade[kHandlingGrades];
// Tick of the last impact jolt of any rocket.
extern int32_t gLastImpactJoltTick;

// ---- replay
inline constexpr uint32_t kRocketFrameRecord = TagWord(ReplayRecordTag::kRocketFrameRecord);

// ---- damage zones
inline constexpr int32_t kDamageZoneCount = 8;
inline constexpr int32_t kSideLeft = 1; // masks and sides of the part operations
inline constexpr int32_t kSideRight = 2;

class Rocket : public RigidBody {
public:
    // A rocket of that type (0-9; another is reported and taken as 0) placed at the object.
    Rocket(int32_t cycleType, GameObject* placement);
    ~Rocket() override;

    // Null for a marker cycle type above 9 (reported) or a marker without a cycle.
    static Rocket* CreateFromMarker(StartMarker* marker);
    // The record's cycle type; one outside 0-9 is taken as 0 with a warning.
    static Rocket* CreateForPlayer(PlayerRecord* record, StartMarker* marker);

    void Init();

    // ---- GameObject overrides
    void Update() override;
    void ApplyForces(int first) override;
    void IntegrateHalfStep() override;
    void IntegrateFullStep() override;
    void CollideWithWorld() override;
    void RecordFrame() override;
    void PlaceModel() override;
    int IntersectCableSegment(CableSegment* segment) override;
    void RemoveAttachment(CableEnd* end) override;
    void HandleContact(ContactRecord* contact) override;
    void Translate(const Vec3& offset) override;
    void OnHitBy(GameObject* striker, ContactRecord* contact) override;
    void UpdateBounds() override;
    void ComputeWorldBoxes(CollisionState* state) override;
    void ComputeWorldPoints(CollisionState* state) override;

    // ---- the object
    void SetRider(Rider* newRider);
    void StopEngine();
    int HasAttachments();
    int IsAnchoredBothSides();
    void Upright();
    void HideLauncherHooks();
    void PlaceAtObject(GameObject* object);
    void Explode();

    // ---- handling and flight
    void LoadHandling();
    void GetTopSpeeds(float* idle, float* cruise, float* full) const;
    void ApplyControls();
    void ApplyDriveForces();
    void ApplySteeringTorques();
    void ApplyDragForces();
    void UpdateEngineHeat();

    // ---- damage
    void SetupBodyGeometry();
    int GetHitZone(const Vec3& point);
    void AddZoneDamage(float amount, int32_t zone);
    void AddDamageAllZones(float amount);
    void DamageFromContact(ContactRecord* contact);
    void DamageSideParts(int32_t mask);
    void DamageExhaustParts(int32_t mask);
    // Side 1 left, 2 right; returns the debris piece or null.
    GameObject* BreakOffSidePart(int32_t side);
    void BreakOffSideParts(int32_t mask);
    void DamageBody();
    // Swaps the damaged body in when the body state and the shown body state differ.
    void ShowDamagedBody();

    // ---- force feedback (local player with a stick only)
    void StartRideForces();
    void StopForces();
    void UpdateCablePullForce();
    void UpdateEngineSprings();
    void UpdateEngineVibration();
    void PlayImpactJolt(ContactRecord* contact, int struck);
    // kicks[i] is the kick of nose point i (0 when none).
    void PlayScrapeJolt(const Vec3* points, const float* kicks);
    void PlayThrustJolt();
    void PlayIdleJolt();

    // ---- engine effects, coats, visuals
    void UpdateCoat();
    void UpdateEngineEffects();
    void UpdateFlameModels();
    void ApplyCoat(int32_t coat);

    // ---- cable control (the cycle cable control unit)
    void UpdateCables();
    void LaunchCable(int32_t side);
    void ReleaseCable(int32_t side);
    void ReleaseBothCables();
    void Splice();
    void CheckCableStrain(Cable* cable);
    void ScoreSplicedCable(Cable* cable);
    int CableDrivesBridle(Cable* cable);
    void PlaceLauncherHooks();

    // ---- fields, in order
    Rider* rider = nullptr;
    int32_t posture = 0;
    int32_t cycleType = 0;
    int32_t leftPartState = 2;
    int32_t rightPartState = 2;
    int32_t leftExhaustState = 2;
    int32_t rightExhaustState = 2;
    int32_t bodyState = 2;
    int32_t shownBodyState = 2;
    ModelInstance* bodyModel = nullptr;
    ModelInstance* leftPartModel = nullptr;
    ModelInstance* rightPartModel = nullptr;
    ModelInstance* leftExhaustModel = nullptr;
    ModelInstance* rightExhaustModel = nullptr;
    ModelInstance* bodySwapModel = nullptr;
    ModelInstance* damagedBodyModel = nullptr;
    ModelInstance* shadowModel = nullptr;
    // Index 0 left, 1 right in every per-side array.
    Cable* cables[2] = {};
    int32_t cableStates[2] = {};
    int32_t cableTimeStamps[2] = {};
    int32_t cableKinds[2] = {};
    int32_t hookKinds[2] = {};
    ModelInstance* launcherHookModels[2] = {};
    int32_t usesLeft[2] = {9999, 9999};
    int32_t defaultHookKinds[2] = {};
    int32_t defaultCableKinds[2] = {};
    float launchSpeed = 60.0f;
    float hoverCeiling = 2.8f;
    float dragCoefficient = 0.0f;
    float leanInput = 0.0f;
    float pitchInput = 0.0f;
    uint32_t controlWord = 0;
    uint32_t previousWord = 0;
    uint32_t changedBits = 0;
    uint32_t newlyPressedBits = 0;
    int32_t resting = 1;
    RocketHandling handling{};
    CoatKind coat = kCoatNone;
    int32_t coatTicksLeft = 0;
    int32_t nextBoostTick = 0;
    ModelInstance* flameModels[kMaxExhausts] = {};
    int32_t flameKind = 0;
    RocketEngineState engineState = kEngineOff;
    int32_t previousEngineState = 0;
    float flameLength = 0.0f;
    float engineHeat = 0.0f;
    Voice* engineVoice = nullptr;
    Voice* windVoice = nullptr;
    int32_t thrustSurge = 0;
    float zoneDamage[kDamageZoneCount] = {};
    float damageLevel = 0.0f;
    const BodyGeometry* bodyGeometry = nullptr;
    float sphereFrontOffset = 0.0f;
    float sphereSpacing = 0.0f;
    float noseBoundary = 0.0f;
    float frontBoundary = 0.0f;
    float rearBoundary = 0.0f;
    float restHeight = 0.0f;
    float halfDiagonal = 0.0f;
    ParticlePool* coatSprayPool = nullptr;
    ParticlePool* dustPool = nullptr;
    SmokeEmitter* smokeEmitter = nullptr;

    // Placement read by the constructor: heading (degrees about z).
    float heading = 0.0f;
    // While AddDamageAllZones runs, a wreck waits for the end of the pass (one per call).
    int32_t wreckDeferral = 0;
    int32_t wreckPending = 0;

    // The rider is the local player (player kind 1).
    int IsLocalPlayer() const;
    // ... and a force-feedback stick is in use.
    int HasLocalFeedback() const;
    // Lifts the cycle so that no floor point lies below the floor.
    void PushOutOfFloor();

private:
    // The option bits the cheat words set, consumed by the local player's cycle.
    void ConsumeOptionBits();
    // Swaps a part model for its damaged kind at the mount offset (recorded).
    void SwapPartModel(ModelInstance*& model, int32_t damagedKind, const float* mount);
    // The rocket of a type already checked, for the factories.
    static Rocket* Create(int32_t cycleType, StartMarker* marker);
    // Creates a model of the kind with the cycle type as variant (null when none).
    ModelInstance* MakeModel(int32_t kind, int32_t variant);
    void ReplaceShadow(int32_t kind);
    void PreloadModels();
};

// Every live rocket.
extern IntrusiveList<ListNode> gRockets;

// The frame of record 0 the replay playback reads (after its tag word).
void PlayBackRocketFrame();
// Moves the flame tip vertex of a flame clump by the flame length.
void SetFlameLength(port::rwl::RwlClump* clump, float length, int32_t flameSize);
// One step of the animated textures (flames, sprayers, pillar markers).
void StepAnimatedTextures();
// The cable launch jolt for the local player (side 0 left, 1 right).
void PlayCableLaunchJolt(int32_t side, int32_t hookKind);
// Buffeting of a crash for the local player.
void StartCrashBuffeting();

// The counter through kFlameJitter, advanced by every flame update.
extern uint32_t gFlameJitterCounter;
// Calls of StepAnimatedTextures, modulo 6 (pillar markers step on every sixth).
extern int32_t gAnimatedTextureCalls;
