#include "platform/pending/shellPending.h"

float gMusicVolume = 0.4f;
float gSoundVolume = 0.9f;
int32_t gSoundRealism = 0;
uint8_t gSoundDeviceGuid[16] = {};
uint8_t gPerformanceRating = 0;
