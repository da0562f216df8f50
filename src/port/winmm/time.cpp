/*
 * Supplies millisecond time from the steady clock or from a manually moved test clock, and lets
 * threads sleep on the latter. Changes to the test clock go through WakeWaiters, so threads in
 * WaitForTestClock look at the time again. Those threads also register deadlines, which
 * AdvanceTestClockPaced counts to see when they sleep again. In a stepped run the driver thread
 * never sleeps on the clock but moves it, and counted frames advance it by the fixed step.
 */
#include "port/winmm/time.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace port::winmm {
namespace {

// A default thread id in gDriverThread stands for no driver.
std::atomic<bool> gTestClockOn{false};
std::atomic<std::thread::id> gDriverThread{};
// The least real time a paced thread waits at once while the clock is stepped.
constexpr DWORD kSteppedWaitMs = 200;

// Kept in 64-bit microseconds so that small steps add up: three advances of 400 make 1 ms. The
// 32-bit wrap happens only when milliseconds are read.
std::atomic<std::uint64_t> gTestMicroseconds{0};

// The lock guards no data, as the time is atomic; it exists so that a wake cannot slip past a
// thread about to sleep.
struct TestClockWaiters {
    std::mutex lock;
    std::condition_variable moved;
};

// Never destroyed: threads may still wait on the clock while the program's exit routine and
// the static destructors run.
TestClockWaiters& Waiters() {
    static TestClockWaiters* waiters = new TestClockWaiters;
    return *waiters;
}

DWORD TestMilliseconds() {
    return static_cast<DWORD>(gTestMicroseconds.load() / 1000u);
}

// One entry per waiting thread, so equal targets appear more than once.
struct Deadlines {
    std::mutex lock;
    std::vector<DWORD> targets;
};

Deadlines& GetDeadlines() {
    static Deadlines* deadlines = new Deadlines;
    return *deadlines;
}

// A headless run with VESKER_FRAME_MS runs on the test clock from the start, driven by the
// thread that starts the program (the game thread).
struct SteppedRun {
    // The frame limit is read before the early return, so it also applies to runs without a
    // stepped clock. The clock is switched on last, after its time and driver are set.
    SteppedRun() {
        const char* frames = std::getenv("VESKER_MAX_FRAMES");
        maxFrames = frames ? std::atoi(frames) : 0;
        if (maxFrames < 0) maxFrames = 0;
        const char* headless = std::getenv("VESKER_HEADLESS");
        const char* step = std::getenv("VESKER_FRAME_MS");
        if (!headless || std::strcmp(headless, "1") != 0 || !step || std::atoi(step) <= 0) return;
        stepMs = static_cast<DWORD>(std::atoi(step));
        gTestMicroseconds.store(0);
        gDriverThread.store(std::this_thread::get_id());
        gTestClockOn.store(true);
    }
    DWORD stepMs = 0;
    int maxFrames = 0;
};
const SteppedRun gSteppedRun;
std::atomic<int> gCountedFrames{0};
std::atomic<bool> gLoopFramePending{false};

std::atomic<bool> gFrameLimitReported{false};

// The limit is reported once: the exit routine that follows may pump messages itself.
bool CountFrame() {
    // The step comes before the count, so the frame that reaches the limit has moved the clock as
    // well.
    if (gSteppedRun.stepMs && gTestClockOn.load()) AdvanceTestClockPaced(gSteppedRun.stepMs);
    const int frames = ++gCountedFrames;
    if (gSteppedRun.maxFrames <= 0 || frames < gSteppedRun.maxFrames) return false;
    // With a limit of 3, frames 1 and 2 give false, frame 3 true, and later ones false again.
    return !gFrameLimitReported.exchange(true);
}

// Call after the time or the switch has changed. A waiter holds the lock from its check until it
// sleeps, so passing through the lock first means the notify reaches it either asleep or before a
// check that sees the new value.
void WakeWaiters() {
    TestClockWaiters& w = Waiters();
    { std::lock_guard<std::mutex> hold(w.lock); }
    w.moved.notify_all();
}

} // namespace

DWORD timeGetTime() {
    if (gTestClockOn.load()) return TestMilliseconds();
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return static_cast<DWORD>(static_cast<std::uint64_t>(ms));
}

// Waiters are woken on switching off too, since their wait ends when the test clock is no longer
// in use.
void UseTestClock(bool on) {
    gTestClockOn.store(on);
    WakeWaiters();
}

bool UsingTestClock() {
    return gTestClockOn.load();
}

void SetTestClock(DWORD milliseconds) {
    gTestMicroseconds.store(static_cast<std::uint64_t>(milliseconds) * 1000u);
    WakeWaiters();
}

void AdvanceTestClock(DWORD milliseconds) {
    AdvanceTestClockMicroseconds(static_cast<std::uint64_t>(milliseconds) * 1000u);
}

void AdvanceTestClockMicroseconds(std::uint64_t microseconds) {
    gTestMicroseconds.fetch_add(microseconds);
    WakeWaiters();
}

std::uint64_t TestClockMicroseconds() {
    return gTestMicroseconds.load();
}

TestClockDeadline::TestClockDeadline(DWORD at) : target(at) {
    Deadlines& d = GetDeadlines();
    std::lock_guard<std::mutex> hold(d.lock);
    d.targets.push_back(target);
}

TestClockDeadline::~TestClockDeadline() {
    Deadlines& d = GetDeadlines();
    std::lock_guard<std::mutex> hold(d.lock);
    for (auto it = d.targets.begin(); it != d.targets.end(); ++it) {
        // Removes a single match, leaving other threads' equal deadlines registered.
        if (*it == target) {
            d.targets.erase(it);
            break;
        }
    }
}

bool NextTestClockDeadline(DWORD* target) {
    Deadlines& d = GetDeadlines();
    std::lock_guard<std::mutex> hold(d.lock);
    const DWORD now = TestMilliseconds();
    bool found = false;
    DWORD nearest = 0;
    for (DWORD t : d.targets) {
        // The distance is taken modulo 2^32: from 0xFFFFFFF0 to 0x10 is 32 ms ahead. Distances are
        // also what gets compared below, since raw targets would sort wrongly across the wrap.
        const DWORD ahead = t - now;
        if (static_cast<std::int32_t>(ahead) <= 0) continue;
        if (!found || ahead < nearest - now) nearest = t;
        found = true;
    }
    if (found && target) *target = nearest;
    return found;
}

void SetTestClockDriver(bool on) {
    gDriverThread.store(on ? std::this_thread::get_id() : std::thread::id());
}

bool IsTestClockDriver() {
    return gTestClockOn.load() && gDriverThread.load() == std::this_thread::get_id();
}

int CountFutureTestClockDeadlines() {
    Deadlines& d = GetDeadlines();
    std::lock_guard<std::mutex> hold(d.lock);
    const DWORD now = TestMilliseconds();
    int count = 0;
    for (DWORD t : d.targets) {
        if (static_cast<std::int32_t>(t - now) > 0) ++count;
    }
    return count;
}

void AdvanceTestClockPaced(DWORD milliseconds, DWORD realTimeoutMs) {
    // Counted before the move, because the move itself turns due deadlines into past ones. With
    // two sleepers and one woken, the count stays at 1 until that thread registers a new deadline;
    // the real-time limit covers a thread that does not come back.
    const int sleeping = CountFutureTestClockDeadlines();
    AdvanceTestClock(milliseconds);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
    while (CountFutureTestClockDeadlines() < sleeping && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

DWORD SteppedFrameMs() {
    return gSteppedRun.stepMs;
}

bool CountLoopFrame() {
    gLoopFramePending.store(true);
    return CountFrame();
}

bool CountPumpFrame() {
    // Taking the flag clears it, so one pump pass is skipped however many loop frames came before
    // it.
    if (gLoopFramePending.exchange(false)) return false;
    return CountFrame();
}

int CountedFrames() {
    return gCountedFrames.load();
}

bool WaitForTestClock(DWORD target, DWORD realTimeoutMs) {
    // The driver would be waiting for a clock only it steps, so it moves the clock to the target
    // instead; a target already reached changes nothing.
    if (IsTestClockDriver()) {
        const std::int32_t ahead = static_cast<std::int32_t>(target - TestMilliseconds());
        if (ahead > 0) AdvanceTestClockPaced(static_cast<DWORD>(ahead));
        return true;
    }
    // Stays registered until return. Its lock is released before the waiters' lock is taken, so
    // the two are never held together.
    TestClockDeadline registered(target);
    auto reached = [target] {
        // Signed distance modulo 2^32: reached when now is at or past the target.
        return static_cast<std::int32_t>(TestMilliseconds() - target) >= 0;
    };
    TestClockWaiters& w = Waiters();
    std::unique_lock<std::mutex> hold(w.lock);
    // While a driver steps the clock, a paced thread stays registered between steps (a short
    // real time-out would leave a gap in which a step cannot see it sleeping).
    const bool stepped = gDriverThread.load() != std::thread::id();
    if (stepped && realTimeoutMs < kSteppedWaitMs) realTimeoutMs = kSteppedWaitMs;
    w.moved.wait_for(hold, std::chrono::milliseconds(realTimeoutMs),
                     [&] { return !gTestClockOn.load() || reached(); });
    // The wait can also end by time-out or by switching the clock off, so the outcome is tested
    // afresh.
    return gTestClockOn.load() && reached();
}

} // namespace port::winmm
