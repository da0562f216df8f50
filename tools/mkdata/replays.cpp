// The built-in replays of the attract demo, recorded by the game itself: each demo level is
// played headless as a match of computer riders, and two windows in which something happens
// (a goal, a knock-down, a gate or a lap) are saved.
#include "replayMatch.h"
#include "writer.h"

#include <filesystem>
#include <string>

namespace mkdata {
namespace {

struct DemoLevel {
    int mode;
    int circuit;
    int level;
    const char* first;
    const char* second;
};

// Ball game circuit 2 level 2, war circuit 3 level 1, racing circuit 2 level 2.
constexpr DemoLevel kDemoLevels[] = {
    {0, 2, 2, "freplay1.rep", "freplay2.rep"},
    {2, 3, 1, "freplay3.rep", "freplay4.rep"},
    {1, 2, 2, "freplay5.rep", "freplay6.rep"},
};

// A window ends this long after its event, so that the moments before it fill the rest.
constexpr int32_t kAfterEvent = 160;
// Events in the first ticks (riders bumping at the start) are passed over.
constexpr int32_t kFirstEventTick = 300;
constexpr int32_t kWindowTicks = 480;
constexpr int32_t kMaxTicks = 30000;

// Runs the match until an event at or after `from`, then on to the window's end; the tick
// at which the window ends (at the latest kMaxTicks).
int32_t RunToWindow(HeadlessMatch& match, int32_t from) {
    int32_t tick = match.RunTicks(0);
    int32_t events = match.EventCount();
    while (tick < kMaxTicks) {
        tick = match.RunTicks(2);
        const int32_t now = match.EventCount();
        if (now != events && tick >= from) break;
        events = now;
    }
    const int32_t end = tick + kAfterEvent < kMaxTicks ? tick + kAfterEvent : kMaxTicks;
    while (tick < end) tick = match.RunTicks(2);
    match.RunToRecordTick();
    return tick;
}

bool WriteReplays(const std::string& root, std::string* error) {
    const std::filesystem::path directory = std::filesystem::path(root) / "data" / "replay";
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        *error = "cannot make " + directory.string();
        return false;
    }
    HeadlessMatch match;
    if (!match.Open(root, error)) return false;
    for (const DemoLevel& demo : kDemoLevels) {
        if (!match.Start(demo.mode, demo.circuit, demo.level, error)) return false;

        int32_t end = RunToWindow(match, kFirstEventTick);
        if (!match.SaveWindow((directory / demo.first).string(), error)) return false;
        end = RunToWindow(match, end + kWindowTicks - kAfterEvent);
        if (!match.SaveWindow((directory / demo.second).string(), error)) return false;
        match.Stop();
    }
    match.Close();
    return true;
}

const MkdataFinalWriter kReplaysWriter("replays", WriteReplays);

} // namespace
} // namespace mkdata
