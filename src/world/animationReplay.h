// The animation records of the replay stream: a mixer starting an animation, advancing it and
// putting it at a frame, written by the animated objects while the recorder records, and
// their playback on the recorded mixers. Mixers are named by their 32-bit handles.
//
//   23 start:   [23, mixer, animation id]
//   24 advance: [24, mixer, animation id, advances since the start]
//   25 seek:    [25, mixer, animation id, frame]
#pragma once

#include <cstdint>

class AnimationMixer;

inline constexpr uint32_t kAnimationStartRecord = 23;
inline constexpr uint32_t kAnimationAdvanceRecord = 24;
inline constexpr uint32_t kAnimationSeekRecord = 25;

// Written to gReplayRecorder while it records; nothing otherwise.
void RecordAnimationStart(const AnimationMixer* mixer, int32_t id);
void RecordAnimationAdvance(const AnimationMixer* mixer, int32_t id, int32_t advances);
void RecordAnimationSeek(const AnimationMixer* mixer, int32_t id, int32_t frame);

// Plays one record whose tag was read: reads its words from gReplayRecorder and acts on the
// mixer they name (a word that names no live mixer, or an id that names no animation, reads
// the words and moves nothing). firstStep: the first step of a playback, where an advance
// record also starts its animation and advances it by all the recorded advances.
void PlayBackAnimationRecord(uint32_t tag, int firstStep);

// The playback of each record on a mixer (used by PlayBackAnimationRecord and by a playback
// that has translated the words itself).
void PlayAnimationStart(AnimationMixer* mixer, int32_t id);
void PlayAnimationAdvance(AnimationMixer* mixer, int32_t id, int32_t advances, int firstStep);
void PlayAnimationSeek(AnimationMixer* mixer, int32_t id, int32_t frame);
