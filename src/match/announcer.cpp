#include "match/announcer.h"

#include "platform/core/notBuilt.h"

void UpdateAnnouncer() {}

void QueueAnnouncement(int32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "QueueAnnouncement");
}

void ResetAnnouncer() {}
