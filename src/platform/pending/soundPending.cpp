#include "platform/pending/soundPending.h"

#include "platform/settings.h"

[[gnu::weak]] void DefaultSoundRealism(uint8_t* level) {
    if (!level) return;
    *level = gPerformanceRating < 16 ? 0 : gPerformanceRating >= 96 ? 8 : 4;
}

[[gnu::weak]] void SetSoundRealism(int) {}

[[gnu::weak]] int CdSetVolume(float) { return 0; }

[[gnu::weak]] int OpenDirectSound() { return 0; }

[[gnu::weak]] void CloseDirectSound() {}

[[gnu::weak]] int CdClose() { return 1; }
