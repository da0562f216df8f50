/*
 * Weak defaults: setting the volume reports 0, closing reports success.
 */
#include "platform/pending/soundPending.h"

[[gnu::weak]] int CdSetVolume(float) { return 0; }

[[gnu::weak]] int CdClose() { return 1; }
