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
// Switches the test clock on (at the real time) when VESKER_FRAME_MS asks for a stepped clock.
void StartFrontEndClock();
// Back to the free-running clock, so that threads waiting on it can end (at shut-down).
void StopFrontEndClock();
// One pass of a screen loop: on the stepped clock the clock moves on by one frame. The
// VESKER_MAX_FRAMES-th pass posts a quit.
void FrontEndPass();
// Passes of the screen loops so far.
extern int32_t gFrontEndPasses;
// Busy-waits until the millisecond clock has moved on (moves the test clock by 1 ms).
void FrontEndWaitTick();
