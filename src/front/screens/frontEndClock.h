// Waits and loop passes of the front end. A scripted run on the stepped clock
// (VESKER_FRAME_MS) moves the test clock instead of waiting, so that it repeats exactly.
#pragma once

#include <cstdint>

// The milliseconds of one stepped frame, 0 when the clock runs freely; -1 until read from
// VESKER_FRAME_MS (tests set it).
extern int32_t gFrontEndStepMs;
int FrontEndFrameMs();
// Sleeps on the game thread, or moves the test clock on by that much.
void FrontEndSleep(uint32_t milliseconds);
// One pass of a screen loop: on the stepped clock the clock moves on by one frame.
void FrontEndPass();
// Busy-waits until the millisecond clock has moved on (moves the test clock by 1 ms).
void FrontEndWaitTick();
