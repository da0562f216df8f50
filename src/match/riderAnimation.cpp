// How the rider shows and sounds: animation start, queue and advance, model and shadow
// placement, replay frames and voice lines.
//
// Stand-in until the animation library, the action mixer and the replay recorder's data
// queue land: a script "exists" once LoadRiderAnimationScript gave its library id a frame
// count; the playing script is a frame counter that advances one frame per mixer step of
// 1/30 s and ends (leaves the mixer) like a mixer entry: a non-looping script stays on its
// last frame for one more step and is dropped by the next. Replay records are not written.
#include "match/rider.h"

#include "match/frontServices.h"
#include "match/playState.h"
#include "match/rocket.h"
#include "platform/core/floatMath.h"
#include "platform/network/netSession.h"
#include "platform/sound/devAudio.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/frameLoop.h"
#include "world/level.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"

#include <cstdio>

namespace {

int32_t gScriptFrames[kAnimationLibrarySize] = {};

// The loop flags of the animation library's table.
int ScriptLoops(int32_t libraryId) {
    switch (libraryId) {
    case kAnimStand:
    case 6:
    case 7:
    case 8:
    case 9:
    case kAnimLyingFace:
    case kAnimLyingBack:
    case kAnimFlail:
    case kAnimDrag:
    case kAnimFlailDead:
    case kAnimDragDead:
    case kAnimJerkLoop:
        return 1;
    default:
        break;
    }
    if (libraryId >= kFirstMountedAnimation) {
        int32_t inSet = (libraryId - kFirstMountedAnimation) % kMountedAnimationSetSize;
        return inSet <= 3 ? 1 : 0; // stopped, ride low, medium, high
    }
    return 0;
}

void LogOnce(int& done, const char* text) {
    if (done) return;
    done = 1;
    std::printf("%s is not built yet\n", text);
}

int gMixerLogged = 0;

} // namespace

const int32_t kRiderVoiceSets[kRiderTypeCount] = {0, 0, 0, 0, 0, 1, 1, 1, 0};

void LoadRiderAnimationScript(int32_t libraryId, int32_t frameCount) {
    if (libraryId < 0 || libraryId >= kAnimationLibrarySize) return;
    gScriptFrames[libraryId] = frameCount > 0 ? frameCount : 0;
}

void ClearRiderAnimationScripts() {
    for (int32_t& frames : gScriptFrames) frames = 0;
}

int32_t RiderAnimationFrameCount(int32_t libraryId) {
    if (libraryId < 0 || libraryId >= kAnimationLibrarySize) return 0;
    return gScriptFrames[libraryId];
}

namespace {

int32_t ShiftedId(Rider* rider, int32_t id) {
    if (id >= kFirstMountedAnimation && rider->rocket) {
        return id + kMountedAnimationSetSize * rider->rocket->posture;
    }
    return id;
}

} // namespace

void Rider::PlayAnimation(int32_t id, float speed) {
    if (id != currentAnimation) {
        if (id == kAnimStand) speed = health * 0.5f + 0.5f;
        int32_t shifted = ShiftedId(this, id);
        advanceCounter = 0;
        LogOnce(gMixerLogged, "AnimationMixer");
        int32_t frames = RiderAnimationFrameCount(shifted);
        standInFrames = frames;
        standInSpeed = speed;
        standInLoops = frames > 0 ? ScriptLoops(shifted) : 0;
        standInFrame = 0.0f;
        if (frames > 0 && speed < 0.0f) standInFrame = static_cast<float>(frames - 1);
        currentAnimation = id;
        currentScript = nullptr;
    }
    queuedAnimation = kAnimNone;
}

void Rider::QueueAnimation(int32_t id, float speed) {
    if (standInFrames <= 0) currentAnimation = kAnimNone;
    if (standInFrames > 0) {
        queuedAnimation = id;
        queuedSpeed = speed;
    } else {
        PlayAnimation(id, speed);
    }
}

namespace {

// One mixer step of 1/30 s: a frame at speed 1.
void StepStandIn(Rider* rider) {
    if (rider->standInFrames <= 0) return;
    float frames = static_cast<float>(rider->standInFrames);
    if (!rider->standInLoops) {
        if (rider->standInFrame >= frames) {
            rider->standInFrames = 0; // dropped: the script left the mixer
            return;
        }
        float t = rider->standInFrame + rider->standInSpeed;
        if (t < 0.0f) t = 0.0f;
        if (t >= frames) t = frames;
        rider->standInFrame = t;
        return;
    }
    float t = rider->standInFrame + rider->standInSpeed;
    while (t >= frames) t -= frames;
    while (t < 0.0f) t += frames;
    rider->standInFrame = t;
}

} // namespace

void Rider::AdvanceAnimation() {
    if (gTickCount % 2 != 0) return;
    StepStandIn(this);
    ++advanceCounter;
    if (queuedAnimation != kAnimNone && standInFrames <= 0) {
        PlayAnimation(queuedAnimation, queuedSpeed);
        StepStandIn(this);
    }
}

void Rider::SeekAnimationFrame(int32_t frame) {
    if (standInFrames <= 0 || frame < 0 || frame > standInFrames - 1) return;
    standInFrame = static_cast<float>(frame) + 0.5f;
}

float Rider::GetAnimationFrame() {
    if (standInFrames <= 0) return -9999999.0f;
    return standInFrame;
}

int Rider::IsAnimationPlaying() {
    return standInFrames > 0 ? 1 : 0;
}

void ShowRiderModel(ModelInstance* model) {
    if (!model) return;
    if (gReplayRecorder) {
        gReplayRecorder->RecordModelShown(model);
    } else {
        model->Show();
    }
}

void HideRiderModel(ModelInstance* model) {
    if (!model) return;
    if (gReplayRecorder) {
        gReplayRecorder->RecordModelHidden(model);
    } else {
        model->Hide();
    }
}

// Frame records: [21, body, orientation (w x y z), position, mixer, shadow] on foot, [22, body,
// mixer] mounted. Models are named by their 32-bit handles; the mixer word stays 0 until the
// action mixer exists.
void Rider::RecordFrame() {
    if (!gReplayRecorder || !gReplayRecorder->recording) return;
    ReplayRecorder* recorder = gReplayRecorder;
    if (rocket) {
        recorder->WriteWord(kRiderMountedRecord);
        recorder->WriteWord(ModelInstanceHandle(bodyModel));
        recorder->WriteWord(0);
        return;
    }
    recorder->WriteWord(kRiderOnFootRecord);
    recorder->WritePose(ModelInstanceHandle(bodyModel), orientation, position);
    recorder->WriteWord(0);
    recorder->WriteWord(ModelInstanceHandle(shownShadow));
}

void PlayBackRiderFrame(int32_t mounted) {
    ReplayRecorder* recorder = gReplayRecorder;
    if (!recorder) return;
    // Every word is read whatever it names; a word that names no model moves nothing.
    ModelInstance* body = ResolveModelInstanceHandle(recorder->ReadWord());
    if (mounted) {
        recorder->ReadWord();
        return;
    }
    Quat turn = recorder->ReadQuat();
    Vec3 at = recorder->ReadVector();
    recorder->ReadWord();
    ModelInstance* shadow = ResolveModelInstanceHandle(recorder->ReadWord());
    Mat3 matrix;
    matrix.SetFromQuat(turn);
    if (body) {
        body->transformMode = 1;
        body->orientation = turn;
        body->rotation = matrix;
        body->position = at;
    }
    if (shadow) {
        // The heading of the body's forward axis (row 1), no pending yaw.
        float heading = FloatAtan2(-matrix.m[3], matrix.m[4]) * 57.29578f;
        shadow->transformMode = 0;
        shadow->scale = Vec3{1.0f, 1.0f, 1.0f};
        shadow->angles = Vec3{0.0f, 0.0f, heading};
        shadow->position = Vec3{at.x, at.y, 0.0f};
    }
}

void Rider::UpdateShadow() {
    ModelInstance* wanted = nullptr;
    if (state == kRiderTumbling) {
        wanted = tumblingShadow;
    } else if (state == kRiderOnFoot || state == kRiderJumping) {
        wanted = runInput != 0.0f ? runningShadow : standingShadow;
    }
    if (wanted == shownShadow) return;
    int32_t oldRenderState = shownShadow ? shownShadow->renderState : 0;
    if (standingShadow) standingShadow->Hide();
    if (runningShadow) runningShadow->Hide();
    if (tumblingShadow) tumblingShadow->Hide();
    if (shownShadow) HideRiderModel(shownShadow);
    shownShadow = wanted;
    if (wanted) {
        ShowRiderModel(wanted);
        wanted->renderState = oldRenderState;
    }
}

void Rider::PlaceModel() {
    if (bodyModel) {
        bodyModel->transformMode = 1;
        bodyModel->orientation = orientation;
        bodyModel->rotation = rotation;
        bodyModel->position = position;
    }
    UpdateShadow();
    if (shownShadow) {
        float heading = GetBodyHeading();
        if (state == kRiderOnFoot || state == kRiderJumping) {
            heading += pendingYaw;
            if (heading > 180.0f)
                heading -= 360.0f;
            else if (heading < -180.0f)
                heading += 360.0f;
        }
        shownShadow->transformMode = 0;
        shownShadow->scale = Vec3{1.0f, 1.0f, 1.0f};
        shownShadow->angles = Vec3{0.0f, 0.0f, heading};
        shownShadow->position = Vec3{position.x, position.y, 0.0f};
    }
    PlaceMarker();
}

void Rider::PlaceMarker() {
    // Network races mark the leader of those still racing; team games mark the local rider's
    // team-mates; elsewhere the marker stays as it is.
    int wanted = -1;
    if (IsNetworkGame() && gGameMode == kModeRace) {
        wanted = this != gLocalRider && place == gFinisherCount;
    } else if ((gGameMode == kModeBall || gGameMode == kModeWar) && gTeamPlay) {
        wanted = this != gLocalRider && gLocalRider && team && team == gLocalRider->team;
    }
    if (wanted == 1 && !markerModel) {
        markerModel = CreateModelInstance(gModelScene, kModelRiderMarker, 0);
    } else if (wanted == 0 && markerModel) {
        ReleaseModelInstance(markerModel);
        markerModel = nullptr;
    }
    if (!markerModel) return;
    // A far marker is larger (up to 2) and floats higher; the height uses the size before
    // its limit.
    Vec3 camera = position;
    if (gChaseCamera && !gChaseCamera->GetPosition(&camera)) camera = position;
    Vec3 d = Vec3{camera.x - position.x, camera.y - position.y, camera.z - position.z};
    float s = FloatSqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 0.025f;
    float c = FloatClamp(s, 0.5f, 2.0f);
    markerModel->transformMode = 0;
    markerModel->scale = Vec3{c, c, c};
    markerModel->angles = Vec3{0.0f, 0.0f, 0.0f};
    markerModel->position = Vec3{position.x, position.y, position.z + s * s + 2.0f};
}

void Rider::StopRunningLoop() {
    if (!runningLoop) return;
    if (voice && playerKind == 1 && !voice->IsFinished()) voice->Stop();
    voice = nullptr;
    runningLoop = 0;
}

void Rider::SetLoopingSound(int32_t flag) {
    if (!flag) {
        if (voice && playerKind == 1 && !voice->IsFinished()) voice->Stop();
    }
    runningLoop = flag;
}

void Rider::PlaySound(int32_t n) {
    int32_t entry = kVoiceSetSize * voiceSet + n;
    if (n == kVoiceRunningLoop && !runningLoop) {
        if (playerKind != 1) return;
        if (voice && !voice->IsFinished()) voice->Stop();
        voice = static_cast<SoundVoice*>(
            StartPausableSound(PickSoundVariant(GetSoundEntry(entry)), nullptr, 1.0f, 1.0f));
        runningLoop = 1;
        return;
    }
    if (runningLoop) {
        if (voice) voice->Stop();
        voice = nullptr;
        runningLoop = 0;
    }
    if (voice && !voice->IsFinished()) return;
    voice = static_cast<SoundVoice*>(
        StartSound(PickSoundVariant(GetSoundEntry(entry)), this, 1.0f, 1.0f));
}

void PreloadRiderSounds() {
    if (!gPreloadOnCreate || gDemoLevel) return;
    int hasPopUpWalls = gKeptLevelRecords.Count(MakeObjectTag("popw")) > 0;
    int hasBombs = gBombs.head != nullptr || gDispensers.head != nullptr ||
                   gKeptLevelRecords.Count(MakeObjectTag("bomb")) > 0;
    int hasSprayers = gKeptLevelRecords.Count(MakeObjectTag("pain")) > 0;
    for (ListNode* node = gRiders.head; node; node = node->next) {
        Rider* rider = static_cast<Rider*>(node);
        int32_t base = kVoiceSetSize * rider->voiceSet;
        if (hasPopUpWalls) MarkSound(base + kVoicePopUpWall);
        if (hasBombs) MarkSound(base + kVoiceStruckByBomb);
        if (hasSprayers) MarkSound(base + kVoiceCoatApplied);
        if (rider == gLocalRider) {
            static const int32_t kLines[] = {28, 29, 31, 32, 34, 35, 36, 38, 39, 40, 41, 44};
            for (int32_t n : kLines) MarkSound(base + n);
        }
    }
}
