// Replay playback: the window of a recorder is played over the models of the scene. The
// record table here (lengths and the words that hold identities) is shared with the replay
// files, which check a loaded window against it before it may play.
#pragma once

#include <cstdint>

class RingQueue;

// Per tag, the word offsets after the tag that hold model or mixer identities, ended by -1.
extern const int32_t kReplayPointerWords[26][5];
// Besides the table: in tag 0 word 10 counts the flame models that follow, in tag 7 word 5
// counts the arms whose models are words 6, 8, ...
inline constexpr int32_t kRocketFlameCountWord = 10;
inline constexpr int32_t kFlailArmCountWord = 5;
inline constexpr uint32_t kMaxReplayFlames = 4;
inline constexpr uint32_t kMaxReplayArms = 4;

// The number of words after the tag of the record whose tag word lies `offset` words after
// the data ring's read index, when `available` words (tag included) belong to its tick; -1
// for a tag that is never written, a count beyond its limit, or a record that does not fit.
int32_t ReplayRecordWords(const RingQueue& data, uint32_t offset, uint32_t available);

// 1 when the word at that offset after the tag of that tag is a mixer's identity (the others
// of the table name models).
int IsReplayMixerWord(uint32_t tag, int32_t offset);

// Shows the first problem of a playback in the non-fatal error box, the rest on stderr.
void ReportPlaybackProblem(int32_t* boxShown, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
