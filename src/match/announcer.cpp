#include "match/announcer.h"

AnnouncementNode* gAnnouncerQueue = nullptr;
int32_t gAnnouncerOn = 1;
SoundVoice* gAnnouncerVoice = nullptr;
uint32_t gAnnouncerDeadline = 0;

void FlushAnnouncer() {}
int IsAnnouncerIdle() {
    return 1;
}
int32_t AnnouncerQueueLength() {
    return 0;
}
