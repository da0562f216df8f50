#include "match/announcer.h"
#include "match/frontServices.h"

#include "platform/core/clock.h"
#include "platform/sound/devAudio.h"
#include "port/win32/sync.h"

AnnouncementNode* gAnnouncerQueue = nullptr;
int32_t gAnnouncerOn = 1;
SoundVoice* gAnnouncerVoice = nullptr;
uint32_t gAnnouncerDeadline = 0;

namespace {

constexpr uint32_t kAnnouncerSampleRate = 22050;
constexpr uint32_t kAnnouncerBits = 8;
// The flush loop gives the mixer time between its checks.
constexpr uint32_t kFlushPassMs = 5;

bool PastDeadline(uint32_t now) {
    return static_cast<int32_t>(now - gAnnouncerDeadline) > 0;
}

// Starts the first queued entry on the channel and takes it off the queue.
void StartNextAnnouncement() {
    AnnouncementNode* node = gAnnouncerQueue;
    if (!node) return;
    gAnnouncerQueue = node->next;
    SoundSample* sample = PickSoundVariant(GetSoundEntry(node->entry));
    delete node;
    gAnnouncerVoice = sample ? PlaySoundOnChannel(sample, gAnnouncerChannel) : nullptr;
    gAnnouncerDeadline = ElapsedMilliseconds() + kAnnouncementMaxMs;
}

} // namespace

void ResetAnnouncer() {
    gAnnouncerVoice = nullptr;
    while (gAnnouncerQueue) {
        AnnouncementNode* next = gAnnouncerQueue->next;
        delete gAnnouncerQueue;
        gAnnouncerQueue = next;
    }
    if (!gAnnouncerChannel)
        gAnnouncerChannel = RequestSoundChannel(kAnnouncerSampleRate, kAnnouncerBits);
}

void QueueAnnouncement(int32_t entry) {
    auto* node = new AnnouncementNode;
    node->entry = entry;
    AnnouncementNode** link = &gAnnouncerQueue;
    while (*link) link = &(*link)->next;
    *link = node;
}

void UpdateAnnouncer() {
    if (!gAnnouncerOn || !gAnnouncerChannel) return;
    if (gAnnouncerVoice) {
        // A finished voice goes back to the pool and may serve another sound: it is only
        // stopped while it still plays.
        if (!gAnnouncerVoice->IsFinished()) {
            if (!PastDeadline(ElapsedMilliseconds())) return;
            gAnnouncerVoice->Stop();
        }
        gAnnouncerVoice = nullptr;
    }
    StartNextAnnouncement();
}

void FlushAnnouncer() {
    if (!gAnnouncerOn || !gAnnouncerChannel || !gAnnouncerVoice) return;
    while (gAnnouncerVoice) {
        if (gAnnouncerVoice->IsFinished()) {
            gAnnouncerVoice = nullptr;
            break;
        }
        if (PastDeadline(ElapsedMilliseconds())) {
            // Cut: the next one starts and is waited for in turn.
            gAnnouncerVoice->Stop();
            gAnnouncerVoice = nullptr;
            StartNextAnnouncement();
            continue;
        }
        UpdateSoundListener(nullptr);
        port::win32::Sleep(kFlushPassMs);
    }
}

int IsAnnouncerIdle() {
    if (!gAnnouncerOn || !gAnnouncerChannel) return 1;
    if (!gAnnouncerVoice) return 1;
    if (!gAnnouncerVoice->IsFinished()) return 0;
    return gAnnouncerQueue ? 0 : 1;
}

int32_t AnnouncerQueueLength() {
    int32_t n = 0;
    for (AnnouncementNode* node = gAnnouncerQueue; node; node = node->next) ++n;
    return n;
}
