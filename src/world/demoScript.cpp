#include "world/demoScript.h"

#include "platform/core/clock.h"
#include "platform/core/devFile.h"
#include "platform/core/ptrArray.h"
#include "platform/core/stream.h"
#include "world/level.h"
#include "world/replayFile.h"
#include "world/replayRecorder.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t kLoadLevel = 'o';
constexpr uint8_t kPlayFile = 'f';
constexpr uint8_t kPlayListed = 'p';
constexpr uint8_t kUnloadLevel = 'c';

// The choice's random numbers: the run-time's own sequence, not the simulation's.
uint32_t gChoiceRandom = 0;
bool gChoiceSeeded = false;

uint32_t ChoiceRandom() {
    if (!gChoiceSeeded) {
        gChoiceRandom = ElapsedMilliseconds() ^ 0x5DEECE66u;
        gChoiceSeeded = true;
    }
    gChoiceRandom = gChoiceRandom * 1103515245u + 12345u;
    return (gChoiceRandom >> 16) & 0x7FFFu;
}

const uint8_t* BuiltInScript() {
    return kDemoScripts[ChoiceRandom() % 6];
}

// Opens the next user replay from gUserReplaySlot on, at most until the slot `stop` comes
// round again; the file (name in `name`) or null.
std::FILE* OpenNextUserReplay(int32_t stop, bool firstSearch, char* name, std::size_t size) {
    for (int32_t tries = 0; tries < kUserReplaySlots; ++tries) {
        if (!firstSearch && gUserReplaySlot == stop) return nullptr;
        std::snprintf(name, size, "user%x.rep", unsigned(gUserReplaySlot));
        gUserReplaySlot = (gUserReplaySlot + 1) % kUserReplaySlots;
        firstSearch = false;
        if (std::FILE* file = OpenDataFile(kReplayDirectory, name, nullptr, "rb")) return file;
    }
    return nullptr;
}

// The three header words of a replay file; false on a short read.
bool ReadHeader(std::FILE* file, int32_t header[3]) {
    FileStream stream(file);
    for (int i = 0; i < 3; ++i)
        if (Stream::ReadInt32(&stream, &header[i]) != 4) return false;
    return true;
}

} // namespace

// Each 'f' name ends with its zero byte; the rest of a record is zeros.
const uint8_t kDemoScripts[6][kDemoScriptBytes] = {
    "oabcffreplay1.rep\0ffreplay2.rep", "occbffreplay3.rep\0ffreplay4.rep",
    "obbcffreplay5.rep\0ffreplay6.rep", "oabcffreplay2.rep\0ffreplay1.rep",
    "occbffreplay4.rep\0ffreplay3.rep", "obbcffreplay6.rep\0ffreplay5.rep",
};

uint8_t gDemoScriptBuffer[kDemoScriptBytes] = {};
int32_t gUserReplaySlot = 0;

void SeedDemoScriptChoice(uint32_t seed) {
    gChoiceRandom = seed;
    gChoiceSeeded = true;
}

DemoScript::DemoScript(const uint8_t* script, int32_t length)
    : bytes(script), length(length > 0 ? length : 0) {}

DemoScript::~DemoScript() {
    DropLoadedReplay();
    // Replays listed for later must not step a script that is gone.
    for (int32_t i = 0; i < gReplayList.count; ++i) {
        auto* replay = static_cast<ReplayRecorder*>(gReplayList.items[i]);
        if (replay && replay->owner == this) replay->owner = nullptr;
    }
}

void DemoScript::DropLoadedReplay() {
    if (!loadedReplay) return;
    ReplayRecorder* replay = loadedReplay;
    loadedReplay = nullptr;
    RemoveFromReplayList(replay);
    delete replay;
}

uint8_t DemoScript::Next() {
    if (!bytes || position < 0 || position >= length) return 0xFF;
    return bytes[position++];
}

void DemoScript::Step() {
    DropLoadedReplay();
    if (!bytes) return;
    for (;;) {
        if (position >= length) return;
        const uint8_t opcode = Next();
        if (opcode == kLoadLevel) {
            const uint8_t m = Next();
            const uint8_t c = Next();
            const uint8_t l = Next();
            if (!skip) {
                gPreloadOnCreate = 1;
                LoadLevel(0, int(m) - 'a', int(c) - 96, int(l) - 'a', 1, 0);
            }
        } else if (opcode == kPlayFile) {
            char name[64];
            std::size_t n = 0;
            for (uint8_t b = Next(); b != 0 && b != 0xFF; b = Next())
                if (n + 1 < sizeof name) name[n++] = char(b);
            name[n] = '\0';
            if (skip) continue;
            std::FILE* file = OpenDataFile(kReplayDirectory, name, nullptr, "rb");
            if (!file) return; // a file that cannot be opened stops the script
            ReplayRecorder* replay = nullptr;
            {
                FileStream stream(file);
                // The attract cycle waits for nobody: a damaged file is skipped with a line.
                replay = LoadReplay(&stream, name, ReplayRefusalReport::kStandardError);
            }
            std::fclose(file);
            if (!replay) continue; // refused (another level, or a broken file): stepped over
            loadedReplay = replay;
            replay->owner = this;
            if (gReplayRecorder) gReplayRecorder->QueuePlayback(replay);
            return;
        } else if (opcode == kPlayListed) {
            const int32_t index = int32_t(Next()) - 'a';
            if (index < 0 || index >= gReplayList.count || !gReplayRecorder) continue;
            auto* replay = static_cast<ReplayRecorder*>(gReplayList.items[index]);
            replay->owner = this;
            gReplayRecorder->QueuePlayback(replay);
            return;
        } else if (opcode == kUnloadLevel) {
            UnloadLevel(0);
            gPreloadOnCreate = 0;
            if (skip && parent) {
                parent->skip = 1;
                parent->Step();
            }
        } else if (opcode == 0) {
            if (parent) {
                if (skip) parent->skip = 1;
                parent->Step();
            }
            return;
        } else {
            return;
        }
    }
}

const uint8_t* ChooseDemoScript() {
    if ((ChoiceRandom() & 1u) == 0) return BuiltInScript();
    if (gUserReplaySlot < 0 || gUserReplaySlot >= kUserReplaySlots) gUserReplaySlot = 0;
    const int32_t start = gUserReplaySlot;
    char name[32];
    std::FILE* file = OpenNextUserReplay(start, true, name, sizeof name);
    if (!file) return BuiltInScript();
    int32_t header[3];
    const bool read = ReadHeader(file, header);
    std::fclose(file);
    // Only letters the loader can take: mode 0-2, circuit index 0-25, level 1-25.
    if (!read || header[0] < 0 || header[0] > 2 || header[1] < 0 || header[1] > 25 ||
        header[2] < 1 || header[2] > 25)
        return BuiltInScript();
    std::size_t at = 0;
    auto put = [&](uint8_t byte) {
        if (at < sizeof gDemoScriptBuffer) gDemoScriptBuffer[at++] = byte;
    };
    auto putName = [&](const char* text) {
        put(kPlayFile);
        for (const char* p = text; *p; ++p) put(uint8_t(*p));
        put(0);
    };
    put(kLoadLevel);
    put(uint8_t('a' + header[0]));
    put(uint8_t('a' + header[1]));
    put(uint8_t('a' + header[2]));
    putName(name);
    char second[32];
    if (std::FILE* next = OpenNextUserReplay(start, false, second, sizeof second)) {
        int32_t other[3];
        const bool ok = ReadHeader(next, other);
        std::fclose(next);
        if (!ok) return BuiltInScript();
        if (other[0] == header[0] && other[1] == header[1] && other[2] == header[2]) {
            putName(second);
        } else {
            // Left for the next demo: it is tried first then.
            gUserReplaySlot = gUserReplaySlot == 0 ? kUserReplaySlots - 1 : gUserReplaySlot - 1;
        }
    }
    put(0);
    return gDemoScriptBuffer;
}
