/*
 * Maps animation ids to parsed scripts held in a slot table: the first request for an id fills its
 * slot and later requests return the same object. A table built at compile time supplies the file
 * name and loop flag of an id. Where an id's own file gives no frames, the slot gets a separate
 * script over one shared set of stand keys, which therefore has to outlive the slots. Preloading
 * runs the same lookup with the packed archive open. Initialisation comes before any load, since
 * it makes the label list that parsing adds to.
 */
#include "world/animationLibrary.h"

#include "platform/core/devFile.h"
#include "platform/shell/main.h"
#include "world/animationScript.h"
#include "world/asAction.h"

#include <cstdio>
#include <cstring>

AnimationScript* gAnimationSlots[kAnimationCount] = {};

namespace {

constexpr float kForcedRate = 30.0f;

// The mounted sets' names by rule: 19 stems with the digit, six cheers, the boost brace.
struct NameTable {
    AnimationName names[kAnimationCount] = {};

    // Runs at compile time, so a name too long for its 16-byte field stops the build instead of
    // overrunning.
    constexpr NameTable() {
        const char* onFoot[kOnFootAnimationCount] = {
            "stand",   "standin1", "standin2", "standin3", "standin4", "standin5", "limp",
            "hobble",  "jog",      "sprint",   "flatface", "flatfc1",  "flatfc2",  "flatfc3",
            "flatfc4", "flatfc5",  "flatback", "flatbk1",  "flatbk2",  "flatbk3",  "flatbk4",
            "flatbk5", "getupfc1", "getupfc2", "getupfc3", "getupbk1", "getupbk2", "getupbk3",
            "dive",    "flail",    "drag",     "dedflail", "deddrag",  "twistl1",  "twistr1",
            "jump",    "jumpland", "jerklp1",  "jerk01"};
        const char* loopingOnFoot[] = {"stand",  "limp",     "hobble",   "jog",
                                       "sprint", "flatface", "flatback", "flail",
                                       "drag",   "dedflail", "deddrag",  "jerklp1"};
        for (int i = 0; i < kOnFootAnimationCount; ++i) {
            int n = Append(names[i].file, 0, onFoot[i]);
            Append(names[i].file, n, ".bas");
            for (const char* looping : loopingOnFoot) {
                if (Same(onFoot[i], looping)) names[i].loops = 1;
            }
        }
        const char* mounted[19] = {"stopped", "ridel",  "ridem",  "rideh",  "rideml",
                                   "ridemh",  "leanll", "leanlm", "leanlh", "leanrl",
                                   "leanrm",  "leanrh", "fjostc", "fjostl", "fjostr",
                                   "jostcl",  "jostl",  "jostcr", "jostr"};
        for (int set = 0; set < 3; ++set) {
            char digit[2] = {static_cast<char>('1' + set), 0};
            // The second set (set = 1) starts at 39 + 26 = 65, so its fourth name, "rideh2.bas",
            // is id 68.
            int base = kOnFootAnimationCount + kMountedSetSize * set;
            for (int i = 0; i < 19; ++i) {
                int n = Append(names[base + i].file, 0, mounted[i]);
                n = Append(names[base + i].file, n, digit);
                Append(names[base + i].file, n, ".bas");
                names[base + i].loops = i <= 3 ? 1 : 0;
            }
            // Offsets 19 to 24, "vic1a.bas" to "vic1f.bas" in the first set; their loop flags keep
            // the initial 0.
            for (int i = 0; i < 6; ++i) {
                char letter[2] = {static_cast<char>('a' + i), 0};
                int n = Append(names[base + 19 + i].file, 0, "vic");
                n = Append(names[base + 19 + i].file, n, digit);
                n = Append(names[base + 19 + i].file, n, letter);
                Append(names[base + 19 + i].file, n, ".bas");
            }
            int n = Append(names[base + 25].file, 0, "acelb");
            n = Append(names[base + 25].file, n, digit);
            Append(names[base + 25].file, n, ".bas");
        }
    }

    // Returns the index of the new terminator, so calls chain: "ridel" returns 5, the digit goes
    // to 5 and the suffix to 6.
    static constexpr int Append(char* out, int at, const char* text) {
        while (*text) out[at++] = *text++;
        out[at] = 0;
        return at;
    }
    static constexpr bool Same(const char* a, const char* b) {
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        // Equal only if both stopped at their terminators.
        return *a == *b;
    }
};

constexpr NameTable kTable;

constexpr const char* kStandFile = "stand.bas";

// The parsed stand script that the stand and every animation standing in for a missing one
// share (each slot holds a script of its own over these keys); freed after the slots.
AnimationScript* gStandKeys = nullptr;

// The constructor reports no errors, so a frame count of 0 is how a failed load shows. The caller
// owns the result.
AnimationScript* LoadFramed(const char* file) {
    AnimationScript* script = new AnimationScript(file, kForcedRate);
    if (script->frameCount > 0) return script;
    delete script;
    return nullptr;
}

// A script of its own over the shared stand keys, parsing them on first use; null when the
// stand has no frames (tried again next time: the file may appear).
AnimationScript* ShareStand() {
    if (!gStandKeys) gStandKeys = LoadFramed(kStandFile);
    return gStandKeys ? AnimationScript::SharingKeysOf(*gStandKeys) : nullptr;
}

} // namespace

const AnimationName (&kAnimationNames)[kAnimationCount] = kTable.names;

AnimationScript* GetAnimation(int32_t id) {
    if (id < 0 || id >= kAnimationCount) return nullptr;
    if (gAnimationSlots[id]) return gAnimationSlots[id];
    // The stand's own id goes straight to the shared keys, which saves parsing "stand.bas" a
    // second time for its slot.
    const bool stand = std::strcmp(kAnimationNames[id].file, kStandFile) == 0;
    AnimationScript* script = stand ? nullptr : LoadFramed(kAnimationNames[id].file);
    if (!script) script = ShareStand();
    // The slot stays empty on failure, so the next call for this id tries again.
    if (!script) return nullptr;
    script->loopTime = kAnimationNames[id].loops ? script->startTime : kNoLoop;
    gAnimationSlots[id] = script;
    return script;
}

void PreloadAnimations(int32_t first, int32_t last) {
    if (!gScriptArchive)
        gScriptArchive = OpenDataFile("data\\scripts\\binary", "scripts", "bag", "rb");
    if (last >= first) {
        // Out-of-range ends are clamped: -5 to 200 loads 0 to 116.
        if (first < 0) first = 0;
        if (last >= kAnimationCount) last = kAnimationCount - 1;
        for (int32_t id = first; id <= last; ++id) {
            if (!gAnimationSlots[id]) GetAnimation(id);
            // The window stays responsive through a long load; a quit ends the program.
            int exitCode = 0;
            PumpLoadingMessages(&exitCode);
        }
    }
    if (gScriptArchive) std::fclose(gScriptArchive);
    // With the pointer null again, later loads read the separate script files.
    gScriptArchive = nullptr;
}

void FreeAnimations() {
    // Mixers are handed script pointers, so they are emptied before the scripts go.
    ClearAllAnimationMixers();
    for (AnimationScript*& slot : gAnimationSlots) {
        delete slot;
        slot = nullptr;
    }
    delete gStandKeys;
    gStandKeys = nullptr;
}

void InitAnimationLibrary() {
    CreateScriptLabels();
    // Slots are nulled without being deleted, so this must run before anything is loaded.
    for (AnimationScript*& slot : gAnimationSlots) slot = nullptr;
}

void ShutdownAnimationLibrary() {
    FreeAnimations();
    FreeScriptLabels();
}
