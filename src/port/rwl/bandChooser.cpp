#include "port/rwl/bandChooser.h"

namespace port::rwl {

bool BandChooser::StartFrame() {
    ++frames_;
    if (!Known(0)) return false;
    if (!Known(1)) return true;
    const bool prefer = Preferred();
    return frames_ % kProbeEvery == 0 ? !prefer : prefer;
}

bool BandChooser::Preferred() const {
    // Bands must be clearly faster: measured on a busy machine, both ways scatter.
    return Known(0) && Known(1) && rate_[1] < rate_[0] * kBandsMustWin;
}

void BandChooser::Record(bool bands, double nanoseconds, double work) {
    time_[bands] += nanoseconds;
    work_[bands] += work;
}

void BandChooser::EndFrame() {
    for (int way = 0; way < 2; ++way) {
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
