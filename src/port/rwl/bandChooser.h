// Chooses, frame by frame, between drawing on the game thread alone and drawing in bands
// across the workers, from the time each way has taken per unit of work.
#pragma once

#include <cstdint>

namespace port::rwl {

class BandChooser {
public:
    // A frame begins: true when its draws worth cutting go in bands. Mostly the faster way
    // so far; every kProbeEvery-th frame the other, so that a change in the machine's load
    // is seen.
    bool StartFrame();
    // The way for draws outside a frame: the faster one so far.
    bool Preferred() const;
    // A draw of the given estimated work took this long.
    void Record(bool bands, double nanoseconds, double work);
    // Folds the draws recorded since the last call into the running figures.
    void EndFrame();

    static constexpr std::uint64_t kProbeEvery = 32;
    // Bands are preferred only when they take less than this share of one thread's time.
    static constexpr double kBandsMustWin = 0.9;

private:
    bool Known(int way) const { return samples_[way] > kWarmUp; }

    // The first frames of each way (threads starting, caches cold) are not counted.
    static constexpr int kWarmUp = 1;
    std::uint64_t frames_ = 0;
    // Per way (0 one thread, 1 bands): nanoseconds per unit of work, a running mean over
    // about the last eight frames drawn that way.
    double rate_[2] = {0, 0};
    int samples_[2] = {0, 0}; // frames drawn that way, counted up to kWarmUp + 1
    double time_[2] = {0, 0}, work_[2] = {0, 0};
};

} // namespace port::rwl
