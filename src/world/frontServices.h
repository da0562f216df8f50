// What the game world calls of the front end: the screen machine and its posted commands,
// the game view, the chase cameras, the game sound catalogue and the model manager. The
// front end defines them (front/screens, front/view, front/sounder, front/models).
#pragma once

#include "platform/core/listNode.h"
#include "platform/core/matrix.h"
#include "platform/core/quaternion.h"
#include "platform/core/vector.h"
#include "platform/display/scene3D.h"
#include "platform/frontServices.h"
#include "port/win32/gdi.h"

#include <cstdint>
#include <string>

class GameObject;
class PtrArray;
class Scene3D;
class SoundChannel;
class SoundSample;
class SoundVoice;
class ViewCamera;
class Voice;
struct SoundEntry;
struct WallSegment;
namespace port::rwl {
struct RwlClump;
struct RwlMaterial;
} // namespace port::rwl

// --- screens

// The in-game menu.
constexpr int32_t kScreenPauseMenu = 18;

// Starts the front end; 1 when it is ready, 0 when an opening screen ended the program.
int StartFrontEnd();
// Runs screens until one asks to quit.
void RunScreenMachine();
// Frees what StartFrontEnd made.
void ShutdownFrontEnd();
// Keeps the command for the next PumpScreenMessages; a later post replaces it.
void PostScreenCommand(int32_t command);
// 1 with *command 0 when nothing was posted, else 0 with the posted command (taken).
int PumpScreenMessages(int32_t* command);

// --- game view

// The size the 3D view is rendered at.
extern int32_t gViewWidth;
extern int32_t gViewHeight;

// Draws one frame of play; the result is not used.
int RenderGameFrame(port::win32::HWND window, const port::win32::RECT* rect);

// Advances the animated model textures by one step.
void AnimateModelTextures();

// --- cameras

// The camera controller that follows a game object.
class ChaseCamera : public ListNode {
public:
    // No target, follow distance 15.0, zoom preset 1.
    ChaseCamera();
    ~ChaseCamera() override;
    // One step of the camera for the tick's control word.
    virtual void Update(uint32_t controlWord);
    // Hands the camera's position and look-at point to its 3D camera.
    virtual void SetupView();
    // Follows the object from now on.
    virtual void SetTarget(GameObject* object);
    // Makes the view the one this controller drives.
    void BindViewCamera(ViewCamera* view);

    GameObject* target = nullptr;
    ViewCamera* view = nullptr;
    float followDistance = 15.0f;
    int32_t zoomPreset = 1;
    uint32_t lastControlWord = 0;

    // --- the view's side (front/view/chaseCamera.h)
    // The eye point; 1.
    int GetPosition(Vec3* out) override;
    Vec3 eye{0.0f, 0.0f, 0.0f};
    Vec3 lookAt{1.0f, 0.0f, 0.0f};
    float currentElevation = 15.0f; // degrees
    float yaw = 0.0f;               // degrees
    float elevationRate = 0.0f;     // per tick
    float distanceRate = 0.0f;
    float headingRate = 0.0f;
    float elevation = 15.0f; // the smoothed values
    float distance = 15.0f;
    float heading = 0.0f;
    float elevationGoal = 15.0f;
    float distanceGoal = 15.0f;
    float headingGoal = 0.0f;
    Vec3 previousVelocity{};
    float previousHeadingRate = 0.0f;
    Vec3 lookAtStep{};
    float lookAroundAngle = 0.0f; // degrees
    float lookAroundRate = 0.0f;  // degrees per tick
    int32_t previousRiderState = 0;
    float followFactor = 0.0f; // the observation camera's
    float heightGoal = 0.0f;

    ChaseCamera(const ChaseCamera&) = delete;
    ChaseCamera& operator=(const ChaseCamera&) = delete;
};

extern ChaseCamera* gChaseCamera;
extern ChaseCamera* gSecondChaseCamera;

// --- game sound catalogue (sounds are named by their index 0..161)

// The entry of an index; an index outside the catalogue is reported once and gives null.
SoundEntry* GetSoundEntry(int32_t index);
// One sample of the entry (by the deterministic random number when it has several).
SoundSample* PickSoundVariant(SoundEntry* entry);
// Plays once at pitch 1.0, placed at the emitter when one is given; nothing is kept.
void PlaySoundOnce(SoundSample* sample, GameObject* emitter, float volume);
// Plays one sample of a catalogue entry once at full volume, at the emitter when one is given.
inline void PlaySoundEntry(int32_t index, GameObject* emitter) {
    PlaySoundOnce(PickSoundVariant(GetSoundEntry(index)), emitter, 1.0f);
}
// Plays once; the caller keeps the voice and may stop it. Null when nothing started.
Voice* StartSound(SoundSample* sample, GameObject* emitter, float volume, float pitch);
// Plays looping; the caller keeps the voice and stops it (Voice::Stop).
Voice* StartPausableSound(SoundSample* sample, GameObject* emitter, float volume, float pitch);
// Plays once on a dedicated channel at full volume and pitch; the voice is kept.
SoundVoice* PlaySoundOnChannel(SoundSample* sample, SoundChannel* channel);
SoundChannel* RequestSoundChannel(uint32_t sampleRate, uint32_t bitsPerSample);
void ClearSoundMarks();
void MarkSound(SoundEntry* entry);
void MarkSound(int32_t index); // the entry of an index
void PreloadMarkedSounds();
void UnloadSounds();
// Places the 3D sound listener at the object (when one is given) and commits the voices
// for this frame.
void UpdateSoundListener(GameObject* object);

// --- models

// The model kinds that game objects ask the model manager for (variants by kind).
enum ModelKind : int32_t {
    kModelBombShadow = 2,
    kModelCableShadow = 3,
    kModelRider = 4,
    kModelCycleBody = 5,
    kModelCyclePartRu = 6,
    kModelCyclePartLu = 7,
    kModelCyclePartElu = 8,
    kModelCyclePartEru = 9,
    kModelCycleBodyDown = 10,
    kModelCyclePartRd = 11,
    kModelCyclePartErd = 12,
    kModelCyclePartLd = 13,
    kModelCyclePartEld = 14,
    kModelCycleShadow = 15, // 15-18
    kModelArenaFloor = 19,
    kModelExplosion = 20,
    kModelSurfaceTile = 21,
    kModelSpark = 22,
    kModelCoatSpray = 23,
    kModelSmokePuff = 24,
    kModelFlailPost = 25,
    kModelFlailArm = 26,
    kModelCycleScrap = 27, // 27-36
    kModelDebris = 37,     // 37-53
    kModelFlame = 54,
    kModelFlameRed = 55,
    kModelFlameBlue = 56,
    kModelBomb = 57,        // 57-66
    kModelHook = 67,        // 67-72
    kModelPopWall = 73,     // 73-84
    kModelRiderShadow = 85, // 85-87
    kModelCableLeft = 88,   // 88-93
    kModelCableRight = 94,  // 94-99
    kModelRiderMarker = 100,
    kModelPylon = 101, // 101-106
    kModelMarkerPylon = 107,
    kModelMarkerPylonLit = 108,
    kModelPylonBase = 109, // 109-112
    kModelSpoolEmpty = 113,
    kModelSpool = 114, // 114-119
    kModelPopWallBase = 120,
    kModelHarpoonMount = 121,
    kModelHarpoonGun = 122,
    kModelSprayerHoop = 123, // 123-126
    kModelDispenser = 127,
    kModelGoalNet = 128,
    kModelGoalFrame = 129,
};
inline constexpr int32_t kFirstModelKind = 2;
inline constexpr int32_t kLastModelKind = 129;

// One placed use of a model: its own duplicates of the model's high, medium and low clumps,
// a placement, the kind and variant it was made for, its cache entry (for recycling), a
// parent and children, its draw list and the values the scene renderer computes each frame.
// It joins its scene's clump list without a library clump of its own.
struct ModelInstance : public SceneClump {
    // An instance in no scene and without clumps.
    ModelInstance();
    // Takes the instance out of the rendered scene, and puts it back.
    void Hide() override;
    void Show() override;
    ~ModelInstance() override;

    // Translation, relative to the parent when attached.
    void SetPosition(float x, float y, float z);
    void ResetPosition();
    // Makes another instance a sub-model that moves with this one (at most 10), or undoes it.
    void AttachChild(ModelInstance* child);
    void DetachChild(ModelInstance* child);
    // Exchanges the two instances' models and kinds; the children stay.
    void SwapModels(ModelInstance* other);
    // The first child of that kind, or null.
    ModelInstance* FindChildOfKind(int32_t kind);
    // The clump of the detail level to draw now (null when too far), from a new camera
    // distance or from the stored one.
    port::rwl::RwlClump* UpdateDetail();
    port::rwl::RwlClump* ChooseDetailClump();
    // The ground quad for the depth sort, corners pulled towards the centre by the scale.
    void SetFootprint(const WallSegment* sides, float footprintScale);

    int32_t transformMode = 0; // 0 scale, angles and position; 1 matrix, quaternion, position
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Vec3 angles{}; // degrees
    Vec3 position{};
    Mat3 rotation{{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
    Quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 sortPoints[2]{}; // the ends of a long structure for the depth sort
    int32_t kind = 0;
    int32_t variant = 0;
    PtrArray* drawList = nullptr;
    int32_t renderState = 0; // 2 hidden
    ModelInstance* parent = nullptr;
    static constexpr int32_t kMaxChildren = 10;
    ModelInstance* children[kMaxChildren] = {};
    int32_t childCount = 0;
    std::string fileName; // models made from a named file
    int32_t hasFootprint = 0;

    // --- the model manager's side (front/models/modelInstance.h)
    ModelInstance(Scene3D* scene, port::rwl::RwlClump* high, port::rwl::RwlClump* medium,
                  port::rwl::RwlClump* low);
    // The defaults of a new or recycled instance (modelIndex is the caller's).
    void Reset();
    // Leaves the draw list and forgets children and parent, without detaching from the parent.
    void Unlink();
    void SetDistanceToPoint(float x0, float y0, float x1, float y1);
    void SetDistanceToSegment(float ax, float ay, float bx, float by, float px, float py);
    // 1 hidden, 0 visible, for camera-space points (y along the view).
    int IsOutsideView(const Vec3& point) const;
    int IsSegmentOutsideView(const Vec3& a, const Vec3& b) const;
    void BuildTransform();
    // Chooses the clump and applies the transform to it; the caller renders it.
    port::rwl::RwlClump* PrepareClump();
    // As PrepareClump, then into the world scene; and back out.
    void AddDrawnClump();
    void RemoveDrawnClump();

    port::rwl::RwlMatrix* matrix = nullptr; // owned
    float detailDistance = 0.0f;
    float depthKey = 0.0f;
    float bottom = -9999999.0f;
    float top = 9999999.0f;
    float (*footprint)[2] = nullptr; // four ground corners, owned
    float sideA = 0.0f;
    float sideB = 0.0f;
    Vec3 viewPoints[2]{};
    int32_t modelIndex = -1;
    int32_t drawFar = 1;
    port::rwl::RwlClump* high = nullptr; // owned duplicates; medium and low may be null
    port::rwl::RwlClump* medium = nullptr;
    port::rwl::RwlClump* low = nullptr;
    int32_t pooled = 0; // 1 while kept in its cache entry's pool

    ModelInstance(const ModelInstance&) = delete;
    ModelInstance& operator=(const ModelInstance&) = delete;
};

// Places an instance by angles (degrees) and scale, unscaled and unturned by default; null
// is ignored.
inline void PlaceModelByAngles(ModelInstance* model, const Vec3& at,
                               const Vec3& angles = Vec3{0.0f, 0.0f, 0.0f},
                               const Vec3& scale = Vec3{1.0f, 1.0f, 1.0f}) {
    if (!model) return;
    model->transformMode = 0;
    model->scale = scale;
    model->angles = angles;
    model->position = at;
}
// Places an instance as a rigid body: by its matrix and quaternion at the point; null is
// ignored.
inline void PlaceModelByPose(ModelInstance* model, const Vec3& at, const Quat& orientation,
                             const Mat3& rotation) {
    if (!model) return;
    model->transformMode = 1;
    model->orientation = orientation;
    model->rotation = rotation;
    model->position = at;
}

// The scene into which model instances are made.
extern Scene3D* gModelScene;
// The model manager's draw lists: panel models, free-standing scene models and the
// depth-sorted structure models (capacity 256).
extern PtrArray* gPanelModels;
extern PtrArray* gSceneModels;
extern PtrArray* gWallModels;

// An instance of a model kind (2..129) and variant on its kind's draw list; null when the
// model cannot be made.
ModelInstance* CreateModelInstance(Scene3D* scene, int32_t kind, int32_t variant);
// An instance of a named model on no draw list; null on failure.
ModelInstance* CreateModelInstanceFromFile(Scene3D* scene, const char* name);
// As CreateModelInstanceFromFile, on the props draw list.
ModelInstance* CreateListedModelInstanceFromFile(Scene3D* scene, const char* name);
// Gives an instance back, detached from its draw list; null is ignored.
void ReleaseModelInstance(ModelInstance* instance);
// Makes count instances (at most 10) of a kind and variant and gives them back, so that the
// model pools are filled before play.
inline void WarmUpModels(int32_t kind, int32_t variant, int count) {
    ModelInstance* made[10] = {};
    const int n = count < 10 ? count : 10;
    for (int i = 0; i < n; ++i) made[i] = CreateModelInstance(gModelScene, kind, variant);
    for (int i = n - 1; i >= 0; --i) ReleaseModelInstance(made[i]);
}
// The model of a wall, fence, banner, ground strip or billboard between two ground points.
ModelInstance* BuildWallModel(int32_t kind, float x0, float y0, float bottom, float x1, float y1,
                              float top);
// The 3D-library clump of a model file; null when it does not load.
port::rwl::RwlClump* LoadModelClump(const char* name);
// Makes and releases the model kinds every level needs, to fill the pools.
void PreloadLevelModels();

// --- what the game commands (world/gameCommands) use of the screens and the view

// The current front-end screen (0 while none) and the screen a modal chain returns to (0
// when none is stored).
extern int32_t gScreenId;
extern int32_t gReturnScreenId;
// Runs screens modally from the first one while each result is a screen id; the last result.
int32_t RunScreenChain(int32_t first);
// The view-size and render-detail steps.
void ShrinkView();
void GrowView();
void RaiseRenderResolution();
void LowerRenderResolution();

// --- effect materials of the model manager (filled when it loads its textures; a set with 0
// frames loaded makes explosions that end at once)

// Eight frame materials for each of the two explosion sets, and how many of them are loaded.
extern port::rwl::RwlMaterial* gExplosionFrames[2][8];
extern int32_t gExplosionFrameCounts[2];
// The smoke materials, slots 1-7 (slot 0 unused).
extern port::rwl::RwlMaterial* gSmokeTextures[8];
// The position of the main chase camera's eye; 0 (and nothing written) while it has none.
int GetChaseCameraEye(Vec3* out);

// --- what replays ask of the view and the model manager (front/view/replayViewServices)

// A new observation camera that starts on the followed camera's rider and drives the active
// view; deleted through its virtual destructor.
ChaseCamera* CreatePlaybackCamera(ChaseCamera* followed);
// Its slow-motion factor (1.0 to 4.0).
float GetPlaybackSlowMotion(const ChaseCamera* camera);
// The rider model the camera watches.
void SetPlaybackCameraRider(ChaseCamera* camera, ModelInstance* model);
// 1 when the model kind has a row and the variant lies in its range.
int IsModelKindAndVariant(int32_t kind, int32_t variant);
