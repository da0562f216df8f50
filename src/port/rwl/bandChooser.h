// Chooses, frame by frame, how many threads draw a frame: the game thread alone or bands
// across workers, at one of a few thread counts, from the time each way has taken per unit
// of work.
#pragma once

#include <algorithm>
#include <cstdint>

namespace port::rwl {

class BandChooser {
public:
    static constexpr int kMaxWays = 4;

    // The ways to choose from: one thread (way 0) and bands at each given count, at most
    // kMaxWays - 1 of them, in rising order. By default one count, the machine's cores.
    explicit BandChooser(int bandThreads = 8) : BandChooser(&bandThreads, 1) {}
    BandChooser(const int* bandThreads, int count);

    int Ways() const { return ways_; }
    // The threads of a way: 1 for way 0.
    int Threads(int way) const { return threads_[way]; }

    // A frame begins: the way its draws worth cutting take. Mostly the fastest so far; now and
    // then another, in turn, so that a change in the machine's load is seen: every
    // kProbeEvery-th frame at first, then, while each probe finds its way slower than the
    // fastest, half as often each time, down to every kProbeEveryMost-th frame (a probe of a
    // slower way is a slower frame, and on a busy machine it may be far slower). A probe that
    // finds its way faster, or a change of the fastest, brings back probes every kProbeEvery.
    // Ways not measured yet (kFirstSamples frames) are tried first, one thread first of all.
    int StartFrame();
    // The way for draws outside a frame: the fastest so far.
    int Preferred() const;
    // A draw of the given estimated work took this long.
    void Record(int way, double nanoseconds, double work);
    // Folds the draws recorded since the last call into the running figures.
    void EndFrame();

    static constexpr std::uint64_t kProbeEvery = 32;
    static constexpr std::uint64_t kProbeEveryMost = 512;
    // The frames between probes now (a power of two, kProbeEvery to kProbeEveryMost).
    std::uint64_t ProbeGap() const { return probeGap_; }
    // More threads are preferred only when they take less than this share of the time of the
    // way with fewer threads they are compared with.
    static constexpr double kBandsMustWin = 0.9;

    // A way's figure is the median of its last kSamples frames' nanoseconds per unit of work:
    // on a busy machine a frame now and then takes many times the others (a thread the
    // system stopped for a while), and a mean would follow those.
    static constexpr int kSamples = 5;
    // A way is compared with the others once this many of its frames are counted: the
    // median of fewer would follow one slow frame.
    static constexpr int kFirstSamples = 3;
    // A way's figure (0 while it has none).
    double Rate(int way) const;

private:
    bool Known(int way) const { return samples_[way] >= kWarmUp + kFirstSamples; }

    // The first frames of each way (threads starting, caches cold) are not counted.
    static constexpr int kWarmUp = 1;
    int ways_ = 1;
    int threads_[kMaxWays] = {1, 1, 1, 1};
    std::uint64_t frames_ = 0;
    int probe_ = 0; // the last way probed
    std::uint64_t probeGap_ = kProbeEvery;
    int probing_ = -1;   // the way the frame probes, or -1
    int preferred_ = -1; // the fastest way at the last frame's end
    // Per way: the last kSamples frames' nanoseconds per unit of work, the newest at
    // next_ - 1, and the frames drawn that way, counted up to kWarmUp + kSamples.
    double rates_[kMaxWays][kSamples] = {};
    int next_[kMaxWays] = {};
    int samples_[kMaxWays] = {};
    double time_[kMaxWays] = {}, work_[kMaxWays] = {};
};

// At a fixed thread count: whether a frame is drawn at that count or on the game thread alone,
// by whether the workers turned up for the frames before. A worker that does not take part
// in a frame's first shared tasks is waiting for a processor that other programs hold, and one
// that turns up late and is then stopped while it holds a task holds up the whole frame (with
// a spinner on every CPU such frames took 5 ms against 0.6 on one thread). After a frame that
// found a worker late, the next ones are drawn alone, and one at the count now and then looks
// whether the workers are back: after kFirstGap frames, then, while each finds a worker late
// again, twice as many each time, up to kMostGap.
class LateWorkers {
public:
    static constexpr int kFirstGap = 4;
    static constexpr int kMostGap = 256;

    // A frame begins: whether it is drawn alone.
    bool StartFrame() {
        if (alone_ == 0) return false;
        --alone_;
        return true;
    }
    // A frame drawn at the count ends: whether a worker was late for it.
    void EndFrame(bool late) {
        if (!late) {
            gap_ = kFirstGap;
            return;
        }
        alone_ = gap_;
        gap_ = std::min(gap_ * 2, kMostGap);
    }

private:
    int alone_ = 0; // the frames still to be drawn alone
    int gap_ = kFirstGap;
};

} // namespace port::rwl
