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
    if (ways_ < 2 || frames_ % probeGap_ != 0) return prefer;
    // The other ways in turn.
    probe_ = (probe_ + 1) % ways_;
    if (probe_ == prefer) probe_ = (probe_ + 1) % ways_;
    probing_ = probe_;
    return probe_;
}

int BandChooser::Preferred() const {
    // More threads must be clearly faster: measured on a busy machine, every way scatters.
    int best = 0;
    if (!Known(0)) return 0;
    for (int way = 1; way < ways_; ++way)
        if (Known(way) && Rate(way) < Rate(best) * kBandsMustWin) best = way;
    return best;
}

double BandChooser::Rate(int way) const {
    const int count = std::min(samples_[way] - kWarmUp, kSamples);
    if (count <= 0) return 0;
    double sorted[kSamples];
    for (int i = 0; i < count; ++i) { // in order, by insertion: a handful of figures
        int at = i;
        for (; at > 0 && sorted[at - 1] > rates_[way][i]; --at) sorted[at] = sorted[at - 1];
        sorted[at] = rates_[way][i];
    }
    return count % 2 ? sorted[count / 2] : (sorted[count / 2 - 1] + sorted[count / 2]) * 0.5;
}

void BandChooser::Record(int way, double nanoseconds, double work) {
    way = std::clamp(way, 0, ways_ - 1);
    time_[way] += nanoseconds;
    work_[way] += work;
}

void BandChooser::EndFrame() {
    // A probe that found its way slower than the fastest in its own frame: the next comes
    // later. One that found it faster: the next comes soon, to see whether it stays so.
    if (probing_ >= 0 && work_[probing_] > 0 && preferred_ >= 0 && preferred_ != probing_) {
        const double rate = time_[probing_] / work_[probing_];
        const double best = Rate(preferred_);
        const bool faster =
            probing_ > preferred_ ? rate < best * kBandsMustWin : rate * kBandsMustWin < best;
        probeGap_ = faster ? kProbeEvery : std::min(probeGap_ * 2, kProbeEveryMost);
    }
    probing_ = -1;
    for (int way = 0; way < ways_; ++way) {
        if (work_[way] > 0) {
            if (samples_[way] >= kWarmUp) { // the first ones are not counted
                rates_[way][next_[way]] = time_[way] / work_[way];
                next_[way] = (next_[way] + 1) % kSamples;
            }
            samples_[way] = std::min(samples_[way] + 1, kWarmUp + kSamples);
        }
        time_[way] = work_[way] = 0;
    }
    const int preferred = Preferred();
    if (preferred != preferred_) probeGap_ = kProbeEvery;
    preferred_ = preferred;
}

} // namespace port::rwl
