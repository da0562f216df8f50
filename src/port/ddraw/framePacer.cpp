#include "port/ddraw/framePacer.h"

namespace port::ddraw {

void FramePacer::SetRefreshRate(int hertz) {
    if (hertz < 20 || hertz > 500) hertz = 60;
    period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(1000000)) / hertz;
}

FramePacer::Clock::time_point FramePacer::Schedule(Clock::time_point now) {
    Clock::time_point due = started ? last + period : now;
    // Behind by more than a period: show at once and count the slots from here.
    if (due < now) due = now;
    last = due;
    started = true;
    return due;
}

} // namespace port::ddraw
