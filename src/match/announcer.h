// The announcer: plays queued catalogue entries one after the other on its own channel,
// never two at once, cutting any one that runs past 10 seconds.
#pragma once

#include <cstdint>

class SoundVoice;

inline constexpr uint32_t kAnnouncementMaxMs = 10000;
inline constexpr int32_t kAnnounceWinner = 146;
inline constexpr int32_t kAnnounceAdvance = 147;
inline constexpr int32_t kAnnounceRiderName = 148; // + rider type
inline constexpr int32_t kAnnounceHighScore = 156;
inline constexpr int32_t kAnnounceTryAgain = 157;
inline constexpr int32_t kAnnounceCountdown = 158; // + the number; 158 alone at 0
inline constexpr int32_t kAnnounceStart = 161;

struct AnnouncementNode {
    AnnouncementNode* next = nullptr;
    int32_t entry = 0;
};

extern AnnouncementNode* gAnnouncerQueue;
extern int32_t gAnnouncerOn;
extern SoundVoice* gAnnouncerVoice;
extern uint32_t gAnnouncerDeadline;

void ResetAnnouncer();
void QueueAnnouncement(int32_t entry);
void UpdateAnnouncer();
// Waits until the announcement playing has ended (entries still queued stay queued).
void FlushAnnouncer();
int IsAnnouncerIdle();
// Queued entries not played yet.
int32_t AnnouncerQueueLength();
