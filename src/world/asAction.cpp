/*
 * Plays keyframe scripts on a jointed model, each mixer holding a list of entries with their own
 * time, weight, speed and key cursors. Advance moves the times and cursors and drops finished
 * entries; Apply then blends the entries into the pose tables and sets the result on the model's
 * parts. Those tables are shared by all mixers, so a pose lasts only until the next Blend.
 * BuildPartFrameTable must have run on a clump before Apply can pose it.
 */
#include "world/asAction.h"

#include "platform/core/floatMath.h"
#include "platform/core/gameAssert.h"
#include "port/rwl/rwl.h"
#include "world/mixerHandle.h"

#include <algorithm>
#include <vector>

using namespace port::rwl;

// One slot per part number. A slot's pose and weight count only while its gPoseCounts value is
// above 0, because Blend clears the counts and leaves the rest stale.
PosePart gPoseParts[kMaxPoseParts];
int32_t gPoseCounts[kMaxPoseParts];
float gPoseWeights[kMaxPoseParts];

namespace {

// What a channel without a key yields, so that it leaves the part unscaled, unturned and unmoved.
const float kUnitScale[4] = {1.0f, 1.0f, 1.0f, 0.0f};
const float kIdentityRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// The longest time one advance moves an entry, in seconds.
constexpr float kMaxMixerStep = 3600.0f;
constexpr float kMaxWholeTurns = 16777216.0f;

void Lerp(float* out, const float* a, const float* b, float f, int n) {
    for (int i = 0; i < n; ++i) out[i] = a[i] + (b[i] - a[i]) * f;
}

// Rotations are slerped because a plain lerp would shorten the quaternion; they have four values,
// so n matters only for the other channels.
void Mix(float* out, const float* a, const float* b, float f, int n, bool rotation) {
    if (rotation) {
        float q[4];
        QuatSlerp(q, a, b, f);
        for (int i = 0; i < 4; ++i) out[i] = q[i];
    } else {
        Lerp(out, a, b, f, n);
    }
}

// The value of one channel of one part at the entry's time.
void ChannelValue(float* out, const AnimationScript* script, float time, const AnimationKey* key,
                  const KeyList& list, const float* fallback, int n, bool rotation) {
    if (!key) {
        for (int i = 0; i < n; ++i) out[i] = fallback[i];
        return;
    }
    // Without tweening a value is held until the cursor reaches the next key.
    if (!script->tweenable) {
        for (int i = 0; i < n; ++i) out[i] = key->value[i];
        return;
    }
    if (key->next) {
        // With start 0.5, inverseLength 5 and time 0.6 the fraction is 0.5, halfway to the next
        // key.
        Mix(out, key->value, key->next->value, (time - key->start) * key->inverseLength, n,
            rotation);
        return;
    }
    if (script->loopTime >= 0.0f) {
        // The last key tweens towards the key at the loop time.
        const AnimationKey* target = list.head;
        while (target->next && target->end <= script->loopTime) target = target->next;
        // The loop time falls within the last key itself, so there is nothing to tween towards.
        if (target == key) {
            for (int i = 0; i < n; ++i) out[i] = key->value[i];
            return;
        }
        Mix(out, key->value, target->value, (time - key->start) * key->inverseLength, n, rotation);
        return;
    }
    // Not looping: the motion of the previous interval goes on.
    const AnimationKey* previous = key->previous;
    if (!previous) {
        for (int i = 0; i < n; ++i) out[i] = key->value[i];
        return;
    }
    // The fraction runs past 1 here: with a previous start of 0.4, inverseLength 10 and time 0.55
    // it is 1.5, half an interval beyond the last key's value.
    Mix(out, previous->value, key->value, (time - previous->start) * previous->inverseLength, n,
        rotation);
}

} // namespace

// Walks on from the cursor's present key, so steady forward play passes few keys; a time before
// that key restarts at the head. Intervals include their start but not their end: with keys 0 to
// 0.2 and 0.2 to 0.4, t = 0.2 selects the second. An empty list leaves a null cursor null.
void KeyCursor::Seek(AnimationKey** cursor, const KeyList& list, float t) {
    AnimationKey* key = *cursor ? *cursor : list.head;
    if (!key) return;
    if (key->start > t) {
        // A negative time does not rewind: the cursor keeps its key, or takes the head if it was
        // null. BlendEntry passes over entries with such a time.
        if (t < 0.0f) {
            *cursor = key;
            return;
        }
        key = list.head;
    }
    if (key->end > t) {
        *cursor = key;
        return;
    }
    if (list.tail->end > t) {
        while (key->next && key->end <= t) key = key->next;
    }
    *cursor = key;
}

namespace {

// Every live mixer, so that the library can empty them before it frees their scripts.
std::vector<AnimationMixer*>& LiveMixers() {
    // Built on first use, so a mixer constructed during static initialisation already finds the
    // list, and the list outlives that mixer.
    static std::vector<AnimationMixer*> mixers;
    return mixers;
}

} // namespace

AnimationMixer::AnimationMixer(int32_t capacityIn) : capacity(capacityIn > 0 ? capacityIn : 0) {
    // The entries are zeroed so that Add and the destructor can delete cursor arrays that were
    // never allocated.
    entries = new Entry[capacity > 0 ? capacity : 1]();
    LiveMixers().push_back(this);
}

void ClearAllAnimationMixers() {
    for (AnimationMixer* mixer : LiveMixers()) mixer->Clear();
}

AnimationMixer::~AnimationMixer() {
    ForgetAnimationMixerHandle(this);
    std::vector<AnimationMixer*>& live = LiveMixers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // Runs to capacity rather than count, since slots above count may still hold cursor arrays
    // from removed entries.
    for (int32_t i = 0; i < capacity; ++i) {
        delete[] entries[i].scaleCursors;
        delete[] entries[i].rotationCursors;
        delete[] entries[i].translationCursors;
    }
    delete[] entries;
}

// Add refuses a script that is already listed, so at most one entry can match.
AnimationMixer::Entry* AnimationMixer::Find(const AnimationScript* script) const {
    for (int32_t i = count - 1; i >= 0; --i) {
        if (entries[i].script == script) return &entries[i];
    }
    return nullptr;
}

// Returns 0 and changes nothing for a null script, a full mixer or a script already playing; a
// script wanted twice in one mixer needs a second script object.
int AnimationMixer::Add(AnimationScript* script, float weight) {
    if (!script || count >= capacity || Find(script)) return 0;
    weight = FloatClamp(weight, 0.0f, 1.0f);
    Entry& entry = entries[count];
    // The slot may still own arrays from an earlier entry, sized for that script's part count, so
    // they cannot be reused as they are.
    delete[] entry.scaleCursors;
    delete[] entry.rotationCursors;
    delete[] entry.translationCursors;
    int32_t parts = script->partCount > 0 ? script->partCount : 1;
    entry.scaleCursors = new AnimationKey*[parts]();
    entry.rotationCursors = new AnimationKey*[parts]();
    entry.translationCursors = new AnimationKey*[parts]();
    entry.script = script;
    // Needs the script and the new arrays in place. It also sets weight and flags to defaults, so
    // the caller's weight and defaultFlags must be stored after it.
    ResetEntry(entry);
    entry.weight = weight;
    entry.flags = defaultFlags;
    ++count;
    return 1;
}

void AnimationMixer::RemoveAt(int32_t index) {
    // The removed entry is rotated to the top instead of dropped. Removing A from A, B, C leaves
    // B, C, A with count 2; without the last copy, C's arrays would be held by two slots and A's
    // by none.
    Entry removed = entries[index];
    for (int32_t i = index; i + 1 < count; ++i) entries[i] = entries[i + 1];
    // The freed top slot keeps the removed entry's cursor arrays.
    entries[count - 1] = removed;
    entries[count - 1].script = nullptr;
    --count;
}

int AnimationMixer::Remove(AnimationScript* script) {
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i].script == script) {
            RemoveAt(i);
            return 1;
        }
    }
    return 0;
}

int AnimationMixer::Clear() {
    int had = count > 0;
    // Only the count drops. The scripts are not touched, so this works whatever happens to them
    // next, and the cursor arrays stay with their slots until Add or the destructor frees them.
    count = 0;
    return had;
}

void AnimationMixer::SetFlags(uint32_t bits) {
    for (int32_t i = 0; i < count; ++i) entries[i].flags |= bits;
}

void AnimationMixer::ClearFlags(uint32_t bits) {
    for (int32_t i = 0; i < count; ++i) entries[i].flags &= ~bits;
}

int AnimationMixer::Contains(const AnimationScript* script) const {
    return Find(script) ? 1 : 0;
}

int AnimationMixer::SetSpeed(const AnimationScript* script, float speed) {
    Entry* entry = Find(script);
    if (!entry) return 0;
    entry->speed = speed;
    return 1;
}

float AnimationMixer::GetFrame(const AnimationScript* script) const {
    const Entry* entry = Find(script);
    if (!entry) return kNoFrame;
    // Time 0.5 with inverseDuration 0.5 and 40 frames gives frame 10.
    return entry->time * script->inverseDuration * static_cast<float>(script->frameCount);
}

int AnimationMixer::SeekToFrame(const AnimationScript* script, int32_t frame) {
    Entry* entry = Find(script);
    // An empty script has frame count 0, so every frame is refused here and the division below
    // never sees 0.
    if (!entry || frame < 0 || frame > script->frameCount - 1) return 0;
    // A script that does not tween is sought to the middle of the frame, where rounding cannot tip
    // it into a neighbouring key: frame 3 of 10 over 1 second becomes 0.35 instead of 0.3.
    float n = static_cast<float>(frame) + (script->tweenable ? 0.0f : 0.5f);
    SeekEntry(*entry, n / static_cast<float>(script->frameCount) * script->duration);
    entry->flags |= kEntryMoved;
    return 1;
}

void AnimationMixer::ResetEntry(Entry& entry) {
    const AnimationScript* script = entry.script;
    for (int32_t i = 0; i < script->partCount; ++i) {
        entry.scaleCursors[i] = script->scaleKeys ? script->scaleKeys[i].head : nullptr;
        entry.rotationCursors[i] = script->rotationKeys ? script->rotationKeys[i].head : nullptr;
        entry.translationCursors[i] =
            script->translationKeys ? script->translationKeys[i].head : nullptr;
    }
    entry.time = 0.0f;
    entry.weight = 1.0f;
    entry.weightRate = 0.0f;
    entry.speed = 1.0f;
    entry.flags = kEntryMoved;
}

void AnimationMixer::SeekEntry(Entry& entry, float t) {
    const AnimationScript* script = entry.script;
    // A frozen entry's time still moves while its cursors stay. The scale lists being present is
    // taken to mean that the other two channels' lists are too.
    if (!(entry.flags & kEntryFrozen) && script->scaleKeys) {
        for (int32_t i = 0; i < script->partCount; ++i) {
            KeyCursor::Seek(&entry.scaleCursors[i], script->scaleKeys[i], t);
            KeyCursor::Seek(&entry.rotationCursors[i], script->rotationKeys[i], t);
            KeyCursor::Seek(&entry.translationCursors[i], script->translationKeys[i], t);
        }
    }
    entry.time = t;
}

// Returns 0 when the entry is finished and must be removed. A step of 0 keeps even an entry at its
// end, so a pause drops nothing.
int AnimationMixer::AdvanceEntry(Entry& entry, float dt) {
    const AnimationScript* script = entry.script;
    if (dt == 0.0f) {
        entry.flags &= ~kEntryMoved;
        return 1;
    }
    // An entry that reached its end in an earlier advance goes now. With duration 1 and time 0.95,
    // a step of 0.1 holds it at 1 for one more blend, and the next step removes it. A script of
    // duration 0 also leaves here, before the division by the duration.
    if (entry.time >= script->duration) return 0;
    entry.flags |= kEntryMoved;
    float t = entry.time + entry.speed * dt;
    bool frozen = (entry.flags & kEntryFrozen) != 0;
    if (script->loopTime < 0.0f) {
        if (t < 0.0f) {
            entry.time = 0.0f;
            if (!frozen && script->scaleKeys) {
                for (int32_t i = 0; i < script->partCount; ++i) {
                    entry.scaleCursors[i] = script->scaleKeys[i].head;
                    entry.rotationCursors[i] = script->rotationKeys[i].head;
                    entry.translationCursors[i] = script->translationKeys[i].head;
                }
            }
        } else if (t >= script->duration) {
            entry.time = script->duration;
            if (!frozen && script->scaleKeys) {
                // The last keys are set directly because Seek does not walk forward once the time
                // is at or past the tail's end.
                for (int32_t i = 0; i < script->partCount; ++i) {
                    entry.scaleCursors[i] = script->scaleKeys[i].tail;
                    entry.rotationCursors[i] = script->rotationKeys[i].tail;
                    entry.translationCursors[i] = script->translationKeys[i].tail;
                }
            }
        } else {
            SeekEntry(entry, t);
        }
        return 1;
    }
    float d = script->duration;
    if (t >= d || t < 0.0f) {
        // Whole durations off in one step, then the last corrections. Past 2^24 turns a float
        // keeps no fraction of a turn (and the count may not fit an integer): start over.
        float q = t / d;
        if (FloatAbs(q) < kMaxWholeTurns) {
            // The cast cuts towards zero. With d = 2, t = 5 gives 2 turns and leaves 1; t = -1
            // gives 0 turns, stays -1, and the loop below lifts it to 1.
            float turns = static_cast<float>(static_cast<int64_t>(q));
            t -= turns * d;
        } else {
            t = 0.0f;
        }
        for (int guard = 0; guard < 4 && t >= d; ++guard) t -= d;
        for (int guard = 0; guard < 4 && t < 0.0f; ++guard) t += d;
        // Whatever rounding still leaves outside the range restarts at 0, so a looping entry never
        // reaches its duration and is not taken for finished.
        if (t >= d || t < 0.0f) t = 0.0f;
    }
    SeekEntry(entry, t);
    return 1;
}

int AnimationMixer::Advance(float dt, float speedValue, int sync) {
    int32_t i = 0;
    while (i < count) {
        Entry& entry = entries[i];
        // A fade stops at either limit by clearing its rate. An entry faded to 0 stays in the list
        // and keeps advancing, though BlendEntry passes it over.
        entry.weight += entry.weightRate * dt;
        if (entry.weight > 1.0f) {
            entry.weight = 1.0f;
            entry.weightRate = 0.0f;
        } else if (entry.weight < 0.0f) {
            entry.weight = 0.0f;
            entry.weightRate = 0.0f;
        }
        float step = dt;
        // A synchronised step follows the ground covered: speed value 3 over 0.1 seconds at script
        // velocity 1.5 plays 0.2 seconds. A velocity of 0 keeps plain time.
        if (sync && entry.script->velocity != 0.0f) step = speedValue * dt / entry.script->velocity;
        // However fast the caller's speed value, one advance moves at most a bounded time.
        if (!(step == step))
            step = 0.0f;
        else
            step = FloatClamp(step, -kMaxMixerStep, kMaxMixerStep);
        if (AdvanceEntry(entry, step)) {
            ++i;
        } else {
            // The next entry has moved into slot i, so i must not advance or that entry would miss
            // its step.
            RemoveAt(i);
        }
    }
    return count > 0 ? 1 : 0;
}

void AnimationMixer::BlendEntry(const Entry& entry) {
    const AnimationScript* script = entry.script;
    float w = entry.weight;
    if (entry.time < 0.0f || (entry.flags & kEntryFrozen) || w == 0.0f || !script->scaleKeys)
        return;
    for (int32_t i = 0; i < script->partCount; ++i) {
        int32_t p = script->partNumbers[i];
        if (p < 0 || p >= kMaxPoseParts) continue;
        PosePart value;
        ChannelValue(value.scale, script, entry.time, entry.scaleCursors[i], script->scaleKeys[i],
                     kUnitScale, 3, false);
        ChannelValue(value.rotation, script, entry.time, entry.rotationCursors[i],
                     script->rotationKeys[i], kIdentityRotation, 4, true);
        ChannelValue(value.translation, script, entry.time, entry.translationCursors[i],
                     script->translationKeys[i], kZero, 3, false);
        // The first entry to reach a part is taken whole, whatever its weight: weights matter only
        // relative to each other, and a lone entry at 0.2 still gives its full pose.
        if (gPoseCounts[p] == 0) {
            gPoseParts[p] = value;
            gPoseWeights[p] = w;
            gPoseCounts[p] = 1;
            continue;
        }
        gPoseWeights[p] += w;
        // A running average: weights 0.5, 0.5 and 1 give fractions 1 (the copy above), 0.5 and
        // 0.5, hence final shares of 0.25, 0.25 and 0.5.
        float f = w / gPoseWeights[p];
        PosePart& pose = gPoseParts[p];
        Lerp(pose.scale, pose.scale, value.scale, f, 3);
        float q[4];
        QuatSlerp(q, pose.rotation, value.rotation, f);
        for (int k = 0; k < 4; ++k) pose.rotation[k] = q[k];
        Lerp(pose.translation, pose.translation, value.translation, f, 3);
        ++gPoseCounts[p];
    }
}

void AnimationMixer::Blend() {
    for (int32_t& n : gPoseCounts) n = 0;
    // Rotations are slerped one after another, so with three or more entries their order can
    // affect the result.
    for (int32_t i = 0; i < count; ++i) BlendEntry(entries[i]);
}

// Returns whether the mixer still has entries, not whether a part was posed; 0 also when the clump
// has no part table.
int AnimationMixer::Apply(RwlClump* clump) {
    PartFrameTable* table = clump ? static_cast<PartFrameTable*>(RwlGetClumpData(clump)) : nullptr;
    if (!table) return 0;
    int32_t parts = table->count;
    if (parts > kMaxPoseParts) {
        AssertionFailed("asAction", 86);
        parts = kMaxPoseParts; // the excess parts keep their transforms
    }
    Blend();
    RwlMatrix* scratch = RwlGetScratchMatrix();
    float m[16];
    for (int32_t p = 0; p < parts; ++p) {
        RwlClump* part = table->parts[p];
        // A part that no entry reached keeps the transform it had.
        if (gPoseCounts[p] == 0 || !part || !(gPoseWeights[p] > 0.0f)) continue;
        PoseToMatrix(m, gPoseParts[p]);
        RwlSetMatrixElements(scratch, m);
        RwlTransformClumpJoint(part, scratch, 1);
        RwlSetMatrixIdentity(scratch);
        RwlTransformClump(part, scratch, 1);
    }
    return count > 0 ? 1 : 0;
}

// Expects a unit quaternion. A quarter turn about z (z = w = 0.7071) makes the first row 0, 1, 0,
// so x turns into y. Scaling whole rows applies the scale before the rotation.
void PoseToMatrix(float out[16], const PosePart& pose) {
    float x = pose.rotation[0], y = pose.rotation[1], z = pose.rotation[2], w = pose.rotation[3];
    const float* s = pose.scale;
    float rows[3][3] = {
        {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w)},
        {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w)},
        {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y)}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out[r * 4 + c] = rows[r][c] * s[r];
        out[r * 4 + 3] = 0.0f;
    }
    out[12] = pose.translation[0];
    out[13] = pose.translation[1];
    out[14] = pose.translation[2];
    out[15] = 1.0f;
}

void QuatSlerp(float out[4], const float a[4], const float b[4], float t) {
    float bb[4] = {b[0], b[1], b[2], b[3]};
    float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    // A quaternion and its negative are the same rotation; flipping one end takes the shorter way
    // round.
    if (dot < 0.0f) {
        dot = -dot;
        for (float& v : bb) v = -v;
    }
    // Rounding can put the dot product of unit quaternions just past 1.
    float angle = FloatAcos(FloatClamp(dot, -1.0f, 1.0f));
    float s = FloatSin(angle);
    // Nearly equal rotations have a sine close to 0, which would spoil the division, so they are
    // mixed linearly. t may lie above 1, as when ChannelValue carries a motion on.
    if (s >= 0.0001f) {
        float ka = FloatSin((1.0f - t) * angle) / s;
        float kb = FloatSin(t * angle) / s;
        for (int i = 0; i < 4; ++i) out[i] = a[i] * ka + bb[i] * kb;
    } else {
        for (int i = 0; i < 4; ++i) out[i] = a[i] * (1.0f - t) + bb[i] * t;
    }
}

namespace {

struct PartFiling {
    RwlClump* parts[kMaxPoseParts];
    int32_t found;
    int32_t tooHigh;
};

RwlClump* FilePartFrame(RwlClump* part, void* data) {
    PartFiling* filing = static_cast<PartFiling*>(data);
    int32_t tag = RwlGetClumpTag(part) & 0x7fff;
    if (tag >= kMaxPoseParts) {
        filing->tooHigh = 1; // ignored: the pose tables hold 256 parts
        return part;
    }
    filing->parts[tag] = part;
    ++filing->found;
    return part;
}

} // namespace

void BuildPartFrameTable(RwlClump* clump) {
    if (!clump) {
        AssertionFailed("RwDebug", 137);
        return;
    }
    // The old table must go first, because storing the new one overwrites the only pointer to it.
    FreePartFrameTable(clump);
    PartFiling filing = {};
    RwlForEachClumpPart(clump, FilePartFrame, &filing);
    if (filing.tooHigh) AssertionFailed("asAction", 86);
    int32_t n = filing.found > kMaxPoseParts ? kMaxPoseParts : filing.found;
    PartFrameTable* table = new PartFrameTable;
    // The table has as many slots as parts were filed and is indexed by tag, so it covers tags
    // that run from 0 without gaps.
    table->count = n;
    table->parts = new RwlClump*[n > 0 ? n : 1]();
    for (int32_t i = 0; i < n; ++i) table->parts[i] = filing.parts[i];
    RwlSetClumpData(clump, table);
}

void FreePartFrameTable(RwlClump* clump) {
    if (!clump) return;
    // The clump's data carries no type, so it must hold a PartFrameTable or null.
    PartFrameTable* table = static_cast<PartFrameTable*>(RwlGetClumpData(clump));
    if (!table) return;
    delete[] table->parts;
    delete table;
    // Cleared so that a later Apply finds no table and a second call does nothing.
    RwlSetClumpData(clump, nullptr);
}
