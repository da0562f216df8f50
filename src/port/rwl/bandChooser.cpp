#include "port/rwl/bandChooser.h"

#include <algorithm>

namespace port::rwl {

BandChooser::BandChooser(const int* bandThreads, int count) {
    for (int i = 0; i < count && ways_ < kMaxWays; ++i)
        if (bandThreads[i] > threads_[ways_ - 1]) threads_[ways_++] = bandThreads[i];
}

int BandChooser::StartFrame() {
    ++frames_;
    for (int way = 0; way < ways_; ++way)
        if (!Known(way)) return way;
    const int prefer = Preferred();
    if (ways_ < 2 || frames_ % kProbeEvery != 0) return prefer;
    // The other ways in turn.
    probe_ = (probe_ + 1) % ways_;
    if (probe_ == prefer) probe_ = (probe_ + 1) % ways_;
    return probe_;
}

int BandChooser::Preferred() const {
    // More threads must be clearly faster: measured on a busy machine, every way scatters.
    int best = 0;
    if (!Known(0)) return 0;
    for (int way = 1; way < ways_; ++way)
        if (Known(way) && rate_[way] < rate_[best] * kBandsMustWin) best = way;
    return best;
}

void BandChooser::Record(int way, double nanoseconds, double work) {
    way = std::clamp(way, 0, ways_ - 1);
    time_[way] += nanoseconds;
    work_[way] += work;
}

void BandChooser::EndFrame() {
    for (int way = 0; way < ways_; ++way) {
        if (work_[way] > 0) {
            const double rate = time_[way] / work_[way];
            if (samples_[way] < kWarmUp) {
                ++samples_[way]; // not counted
            } else if (samples_[way] == kWarmUp) {
                rate_[way] = rate;
                ++samples_[way];
            } else {
                rate_[way] = rate_[way] * 0.875 + rate * 0.125;
            }
        }
        time_[way] = work_[way] = 0;
    }
}

} // namespace port::rwl
