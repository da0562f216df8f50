#include "platform/pending/soundPending.h"

#include "platform/settings.h"

void DefaultSoundRealism(uint8_t* level) {
    if (!level) return;
    *level = gPerformanceRating < 16 ? 0 : gPerformanceRating >= 96 ? 8 : 4;
}

void SetSoundRealism(int) {}

int CdSetVolume(float) { return 0; }

int OpenDirectSound() { return 0; }

void CloseDirectSound() {}

int CdClose() { return 1; }
