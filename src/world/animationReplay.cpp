/*
 * Turns mixer starts, advances and seeks into words of the replay stream and carries them out
 * again from it. Recording goes through one helper that writes nothing without an active recorder.
 * Playback reads the mixer handle and id, then the extra word if the tag has one, and calls the
 * matching play function. Both sides must agree on word order and count, or the next record is
 * read from the wrong place.
 */
#include "world/animationReplay.h"

#include "world/animationLibrary.h"
#include "world/asAction.h"
#include "world/replayRecorder.h"

namespace {

constexpr float kAdvanceStep = 1.0f / 30.0f;

void Write(uint32_t tag, const AnimationMixer* mixer, int32_t id, const int32_t* value) {
    ReplayRecorder* recorder = gReplayRecorder;
    if (!recorder || !recorder->recording) return;
    recorder->WriteWord(tag);
    recorder->WriteWord(AnimationMixerHandle(mixer));
    recorder->WriteWord(static_cast<uint32_t>(id));
    // A null value marks a start record, which ends after the id.
    if (value) recorder->WriteWord(static_cast<uint32_t>(*value));
}

} // namespace

void RecordAnimationStart(const AnimationMixer* mixer, int32_t id) {
    Write(kAnimationStartRecord, mixer, id, nullptr);
}

void RecordAnimationAdvance(const AnimationMixer* mixer, int32_t id, int32_t advances) {
    Write(kAnimationAdvanceRecord, mixer, id, &advances);
}

void RecordAnimationSeek(const AnimationMixer* mixer, int32_t id, int32_t frame) {
    Write(kAnimationSeekRecord, mixer, id, &frame);
}

void PlayAnimationStart(AnimationMixer* mixer, int32_t id) {
    if (!mixer) return;
    mixer->Clear();
    mixer->Add(GetAnimation(id), 1.0f);
}

void PlayAnimationAdvance(AnimationMixer* mixer, int32_t id, int32_t advances, int firstStep) {
    if (!mixer) return;
    if (firstStep) {
        PlayAnimationStart(mixer, id);
        // A garbled count moves at most a few minutes of animation (the advance wraps loops
        // by whole durations in one step).
        if (advances < 0) advances = 0;
        if (advances > 100000) advances = 100000;
        // The count runs from the animation's start: 45 advances move it 1.5 seconds. Later steps
        // ignore the count and move one thirtieth.
        mixer->Advance(static_cast<float>(advances) * kAdvanceStep, 0.0f, 0);
        return;
    }
    mixer->Advance(kAdvanceStep, 0.0f, 0);
}

void PlayAnimationSeek(AnimationMixer* mixer, int32_t id, int32_t frame) {
    if (!mixer) return;
    mixer->SeekToFrame(GetAnimation(id), frame);
}

void PlayBackAnimationRecord(uint32_t tag, int firstStep) {
    ReplayRecorder* recorder = gReplayRecorder;
    if (!recorder) return;
    // A null mixer is passed on, not returned on here, so the record's last word is still read.
    AnimationMixer* mixer = ResolveAnimationMixerHandle(recorder->ReadWord());
    int32_t id = static_cast<int32_t>(recorder->ReadWord());
    switch (tag) {
    case kAnimationStartRecord:
        PlayAnimationStart(mixer, id);
        break;
    case kAnimationAdvanceRecord:
        PlayAnimationAdvance(mixer, id, static_cast<int32_t>(recorder->ReadWord()), firstStep);
        break;
    case kAnimationSeekRecord:
        PlayAnimationSeek(mixer, id, static_cast<int32_t>(recorder->ReadWord()));
        break;
    default:
        break;
    }
}
