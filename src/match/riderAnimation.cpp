// How the rider shows and sounds: animation start, queue and advance on the rider's action
// mixer, model and shadow placement, replay frames and voice lines.
//
// The mixer steps 1/30 s every second tick. Until the rider makes and frees its own mixer, the
// mixers live here, one per live rider: a mixer whose rider left gRiders is taken by the next
// rider that needs one. A mixer left over from before the library freed its scripts is emptied
// before use (it would name freed scripts). Replay records 23-25 are not written yet.
#include "match/rider.h"

#include "match/frontServices.h"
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
#include "world/level.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr float kMixerStep = 1.0f / 30.0f;
constexpr int32_t kRiderMixerCapacity = 2;

struct PooledMixer {
    std::unique_ptr<AnimationMixer> mixer;
    uint32_t generation;
};

std::vector<PooledMixer>& MixerPool() {
    static std::vector<PooledMixer> pool;
    return pool;
}

bool HeldByLiveRider(const AnimationMixer* mixer, const Rider* asking) {
    for (ListNode* node = gRiders.head; node; node = node->next) {
        const Rider* rider = static_cast<const Rider*>(node);
        if (rider != asking && rider->mixer == mixer) return true;
    }
    return false;
}

PooledMixer* PoolEntry(const AnimationMixer* mixer) {
    for (PooledMixer& entry : MixerPool()) {
        if (entry.mixer.get() == mixer) return &entry;
    }
    return nullptr;
}

// The rider's mixer, emptied when its scripts are gone.
AnimationMixer* RiderMixer(Rider* rider) {
    PooledMixer* entry = rider->mixer ? PoolEntry(rider->mixer) : nullptr;
    if (!entry) {
        for (PooledMixer& free : MixerPool()) {
            if (!HeldByLiveRider(free.mixer.get(), rider)) {
                entry = &free;
                break;
            }
        }
        if (!entry) {
            MixerPool().push_back(
                {std::make_unique<AnimationMixer>(kRiderMixerCapacity), gAnimationGeneration});
            entry = &MixerPool().back();
        }
        entry->mixer->Clear();
        entry->generation = gAnimationGeneration;
        rider->mixer = entry->mixer.get();
        rider->currentScript = nullptr;
    }
    if (entry->generation != gAnimationGeneration) {
        entry->mixer->Clear();
        entry->generation = gAnimationGeneration;
        rider->currentScript = nullptr;
        rider->standInFrames = 0;
    }
    return entry->mixer.get();
}

} // namespace

const int32_t kRiderVoiceSets[kRiderTypeCount] = {0, 0, 0, 0, 0, 1, 1, 1, 0};

void LoadRiderAnimationScript(int32_t libraryId, int32_t frameCount) {
    if (libraryId < 0 || libraryId >= kAnimationLibrarySize) return;
    delete gAnimationSlots[libraryId];
    gAnimationSlots[libraryId] = nullptr;
    ++gAnimationGeneration;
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

int32_t ShiftedId(Rider* rider, int32_t id) {
    if (id >= kFirstMountedAnimation && rider->rocket) {
        return id + kMountedAnimationSetSize * rider->rocket->posture;
    }
    return id;
}

// One mixer step at the rider's speed; the script that ended leaves the mixer.
void StepMixer(Rider* rider) {
    AnimationMixer* mixer = RiderMixer(rider);
    if (!rider->currentScript || rider->standInFrames <= 0) return;
    mixer->SetSpeed(rider->currentScript, rider->standInSpeed);
    mixer->Advance(kMixerStep, 0.0f, 0);
    if (!mixer->Contains(rider->currentScript)) {
        rider->standInFrames = 0;
        rider->currentScript = nullptr;
    } else {
        rider->standInFrame = mixer->GetFrame(rider->currentScript);
    }
}

} // namespace

void Rider::PlayAnimation(int32_t id, float speed) {
    if (id != currentAnimation) {
        if (id == kAnimStand) speed = health * 0.5f + 0.5f;
        int32_t shifted = ShiftedId(this, id);
        advanceCounter = 0;
        AnimationMixer* m = RiderMixer(this);
        m->Clear();
        AnimationScript* script = GetAnimation(shifted);
        currentScript = nullptr;
        standInFrames = 0;
        standInFrame = 0.0f;
        if (script && m->Add(script, 1.0f)) {
            m->SetSpeed(script, speed);
            if (speed < 0.0f) m->SeekToFrame(script, script->frameCount - 1);
            currentScript = script;
            standInFrames = script->frameCount;
            standInFrame = m->GetFrame(script);
        }
        standInSpeed = speed;
        standInLoops = script && script->loopTime >= 0.0f ? 1 : 0;
        currentAnimation = id;
    }
    queuedAnimation = kAnimNone;
}

void Rider::QueueAnimation(int32_t id, float speed) {
    RiderMixer(this);
    if (standInFrames <= 0) currentAnimation = kAnimNone;
    if (standInFrames > 0) {
        queuedAnimation = id;
        queuedSpeed = speed;
    } else {
        PlayAnimation(id, speed);
    }
}

void Rider::AdvanceAnimation() {
    if (gTickCount % 2 != 0) return;
    StepMixer(this);
    ++advanceCounter;
    if (queuedAnimation != kAnimNone && standInFrames <= 0) {
        PlayAnimation(queuedAnimation, queuedSpeed);
        StepMixer(this);
    }
}

void Rider::SeekAnimationFrame(int32_t frame) {
    AnimationMixer* m = RiderMixer(this);
    if (standInFrames <= 0 || !currentScript) return;
    if (m->SeekToFrame(currentScript, frame)) standInFrame = m->GetFrame(currentScript);
}

float Rider::GetAnimationFrame() {
    AnimationMixer* m = RiderMixer(this);
    if (standInFrames <= 0 || !currentScript) return -9999999.0f;
    return m->GetFrame(currentScript);
}

int Rider::IsAnimationPlaying() {
    RiderMixer(this);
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
