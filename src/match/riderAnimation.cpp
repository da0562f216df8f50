// How the rider shows and sounds: animation start, queue and advance on the rider's action
// mixer, model and shadow placement, replay frames and voice lines.
//
// The mixer steps 1/30 s every second tick; every start, advance and seek is recorded. The
// rider's standIn* fields mirror the mixer for the state handlers: the frame count of the
// playing script (0 once it ended), its frame and the speed handed to the mixer each step.
#include "match/rider.h"

#include "match/frontServices.h"
#include "match/particlePool.h"
#include "match/playState.h"
#include "match/rocket.h"
#include "platform/core/floatMath.h"
#include "platform/network/netSession.h"
#include "platform/sound/devAudio.h"
#include "world/animationLibrary.h"
#include "world/animationScript.h"
#include "world/asAction.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/mixerHandle.h"
#include "world/modelHandle.h"
#include "world/painter.h"
#include "world/popwall.h"
#include "world/replayRecorder.h"

#include <cstdio>
#include <vector>

const int32_t kRiderVoiceSets[kRiderTypeCount] = {0, 0, 0, 0, 0, 1, 1, 1, 0};

void LoadRiderAnimationScript(int32_t libraryId, int32_t frameCount) {
    if (libraryId < 0 || libraryId >= kAnimationLibrarySize) return;
    ClearAllAnimationMixers();
    delete gAnimationSlots[libraryId];
    gAnimationSlots[libraryId] = nullptr;
    if (frameCount <= 0) return;
    // A script of that many empty poses, looping as the library's table says.
    std::vector<uint8_t> bytes = {0, 0};
    bytes.insert(bytes.end(), static_cast<size_t>(frameCount), uint8_t{5});
    AnimationScript* script = new AnimationScript(bytes.data(), bytes.size(), "test", 30.0f);
    script->loopTime = kAnimationNames[libraryId].loops ? script->startTime : kNoLoop;
    gAnimationSlots[libraryId] = script;
}

void ClearRiderAnimationScripts() {
    FreeAnimations();
}

int32_t RiderAnimationFrameCount(int32_t libraryId) {
    if (libraryId < 0 || libraryId >= kAnimationLibrarySize) return 0;
    AnimationScript* script = gAnimationSlots[libraryId];
    return script ? script->frameCount : 0;
}

namespace {

constexpr float kMixerStep = 1.0f / 30.0f;

// The library id of an animation: a mounted one is taken from the set of the rocket's
// posture (set 0 without a rocket).
int32_t ShiftedId(const Rider* rider, int32_t id) {
    if (id < kFirstMountedAnimation || !rider->rocket) return id;
    int32_t posture = rider->rocket->posture;
    if (posture < 0 || posture > 2) posture = 0;
    return id + kMountedAnimationSetSize * posture;
}

// The mirrors of a script that left the mixer (it ended, or the library emptied the mixers).
void ForgetEndedScript(Rider* rider) {
    if (rider->currentScript && (!rider->mixer || !rider->mixer->Contains(rider->currentScript))) {
        rider->currentScript = nullptr;
        rider->standInFrames = 0;
    }
}

// One mixer step at the rider's speed; the script that ended leaves the mixer.
void StepMixer(Rider* rider) {
    AnimationMixer* mixer = rider->mixer;
    ForgetEndedScript(rider);
    if (rider->currentScript) mixer->SetSpeed(rider->currentScript, rider->standInSpeed);
    mixer->Advance(kMixerStep, 0.0f, 0);
    ForgetEndedScript(rider);
    if (rider->currentScript) rider->standInFrame = mixer->GetFrame(rider->currentScript);
}

} // namespace

void Rider::PlayAnimation(int32_t id, float speed) {
    if (id != currentAnimation) {
        if (id == kAnimStand) speed = health * 0.5f + 0.5f;
        int32_t shifted = ShiftedId(this, id);
        // Animation records go out on any tick while recording, with the library's
        // (shifted) id; the advance record counts the advances since the start.
        if (gReplayRecorder) gReplayRecorder->RecordAnimationStart(mixer, shifted);
        advanceCounter = 0;
        AnimationScript* script = GetAnimation(shifted);
        currentScript = nullptr;
        standInFrames = 0;
        standInFrame = 0.0f;
        if (mixer) {
            mixer->Clear();
            if (script && mixer->Add(script, 1.0f)) {
                mixer->SetSpeed(script, speed);
                if (speed < 0.0f) mixer->SeekToFrame(script, script->frameCount - 1);
                currentScript = script;
                standInFrames = script->frameCount;
                standInFrame = mixer->GetFrame(script);
            }
        }
        standInSpeed = speed;
        standInLoops = script && script->loopTime >= 0.0f ? 1 : 0;
        currentAnimation = id;
    }
    queuedAnimation = kAnimNone;
}

void Rider::QueueAnimation(int32_t id, float speed) {
    ForgetEndedScript(this);
    if (!currentScript) currentAnimation = kAnimNone;
    if (currentScript) {
        queuedAnimation = id;
        queuedSpeed = speed;
    } else {
        PlayAnimation(id, speed);
    }
}

void Rider::AdvanceAnimation() {
    if (gTickCount % 2 != 0 || !mixer) return;
    StepMixer(this);
    ++advanceCounter;
    if (gReplayRecorder) {
        gReplayRecorder->RecordAnimationAdvance(mixer, ShiftedId(this, currentAnimation),
                                                advanceCounter);
    }
    if (queuedAnimation != kAnimNone && !currentScript) {
        PlayAnimation(queuedAnimation, queuedSpeed);
        StepMixer(this);
    }
}

void Rider::SeekAnimationFrame(int32_t frame) {
    ForgetEndedScript(this);
    if (!currentScript) return;
    if (gReplayRecorder)
        gReplayRecorder->RecordAnimationSeek(mixer, ShiftedId(this, currentAnimation), frame);
    if (mixer->SeekToFrame(currentScript, frame)) standInFrame = mixer->GetFrame(currentScript);
}

float Rider::GetAnimationFrame() {
    ForgetEndedScript(this);
    if (!currentScript) return kNoFrame;
    return mixer->GetFrame(currentScript);
}

int Rider::IsAnimationPlaying() {
    ForgetEndedScript(this);
    return currentScript ? 1 : 0;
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
// mixer] mounted. Models and mixers are named by their 32-bit handles.
void Rider::RecordFrame() {
    if (!gReplayRecorder || !gReplayRecorder->RecordsThisTick()) return;
    ReplayRecorder* recorder = gReplayRecorder;
    if (rocket) {
        recorder->WriteWord(TagWord(ReplayRecordTag::kRiderMountedRecord));
        recorder->WriteWord(ModelInstanceHandle(bodyModel));
        recorder->WriteWord(AnimationMixerHandle(mixer));
        return;
    }
    recorder->WriteWord(TagWord(ReplayRecordTag::kRiderOnFootRecord));
    recorder->WritePose(ModelInstanceHandle(bodyModel), orientation, position);
    recorder->WriteWord(AnimationMixerHandle(mixer));
    recorder->WriteWord(ModelInstanceHandle(shownShadow));
}

namespace {

// The mixer's pose on the clump the model draws now.
void PoseModel(ModelInstance* model, AnimationMixer* mixer) {
    if (!model || !mixer) return;
    if (port::rwl::RwlClump* clump = model->UpdateDetail()) mixer->Apply(clump);
}

} // namespace

void PlayBackRiderFrame(int32_t mounted) {
    ReplayRecorder* recorder = gReplayRecorder;
    if (!recorder) return;
    // Every word is read whatever it names; a word that names no model or mixer moves nothing.
    ModelInstance* body = ResolveModelInstanceHandle(recorder->ReadWord());
    if (mounted) {
        PoseModel(body, ResolveAnimationMixerHandle(recorder->ReadWord()));
        return;
    }
    Quat turn = recorder->ReadQuat();
    Vec3 at = recorder->ReadVector();
    AnimationMixer* mixer = ResolveAnimationMixerHandle(recorder->ReadWord());
    ModelInstance* shadow = ResolveModelInstanceHandle(recorder->ReadWord());
    Mat3 matrix;
    matrix.SetFromQuat(turn);
    if (body) {
        PlaceModelByPose(body, at, turn, matrix);
        PoseModel(body, mixer);
    }
    if (shadow) {
        // The heading of the body's forward axis (row 1), no pending yaw.
        float heading = FloatAtan2(-matrix.m[3], matrix.m[4]) * kRadiansToDegrees;
        PlaceModelByAngles(shadow, Vec3{at.x, at.y, 0.0f}, Vec3{0.0f, 0.0f, heading});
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
    if (particles && particles->liveCount > 0) particles->PlaceModels();
    if (bodyModel) {
        PlaceModelByPose(bodyModel, position, orientation, rotation);
        PoseModel(bodyModel, mixer);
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
        PlaceModelByAngles(shownShadow, Vec3{position.x, position.y, 0.0f},
                           Vec3{0.0f, 0.0f, heading});
    }
    PlaceMarker();
    // Far from what the camera watches the pose freezes (outside network play); new entries
    // start unfrozen, so the flag is put on every frame.
    if (mixer) {
        if (!IsNetworkGame() && !IsNearViewedObject(this)) {
            mixer->SetFlags(kEntryFrozen);
        } else {
            mixer->ClearFlags(kEntryFrozen);
        }
    }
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
    if (voice && playerKind == kPlayerKindLocal && !voice->IsFinished()) voice->Stop();
    voice = nullptr;
    runningLoop = 0;
}

void Rider::SetLoopingSound(int32_t flag) {
    if (!flag) {
        if (voice && playerKind == kPlayerKindLocal && !voice->IsFinished()) voice->Stop();
    }
    runningLoop = flag;
}

void Rider::PlaySound(int32_t n) {
    int32_t entry = kVoiceSetSize * voiceSet + n;
    if (n == kVoiceRunningLoop && !runningLoop) {
        if (playerKind != kPlayerKindLocal) return;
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
    // The level's objects exist by now.
    int hasPopUpWalls = gPopWalls.head != nullptr;
    int hasBombs = gBombs.head != nullptr || gDispensers.head != nullptr;
    int hasSprayers = gPainters.head != nullptr;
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
