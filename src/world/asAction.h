// The action mixer: plays keyframe scripts on one jointed model. Each entry has its own time,
// speed, blend weight and key cursors; Apply blends every entry per part into one pose and sets
// it on the model's parts. Advance and Apply allocate nothing.
#pragma once

#include "world/animationScript.h"

#include <cstdint>

namespace port::rwl {
struct RwlClump;
}

inline constexpr uint32_t kEntryMoved = 1u;
inline constexpr uint32_t kEntryFrozen = 1u << 31;
inline constexpr float kNoFrame = -9999999.0f;

struct KeyCursor {
    // Moves cursor to the key of list whose interval holds t.
    static void Seek(AnimationKey** cursor, const KeyList& list, float t);
};

struct PosePart {
    float scale[3];
    float rotation[4]; // x, y, z, w
    float translation[3];
};

inline constexpr int32_t kMaxPoseParts = 256;
extern PosePart gPoseParts[kMaxPoseParts];
extern int32_t gPoseCounts[kMaxPoseParts];
extern float gPoseWeights[kMaxPoseParts];

class AnimationMixer {
public:
    struct Entry {
        AnimationScript* script;
        float time;
        AnimationKey** scaleCursors;
        AnimationKey** rotationCursors;
        AnimationKey** translationCursors;
        float weight;
        float weightRate;
        float speed;
        uint32_t flags;
    };

    explicit AnimationMixer(int32_t capacity);
    ~AnimationMixer();
    AnimationMixer(const AnimationMixer&) = delete;
    AnimationMixer& operator=(const AnimationMixer&) = delete;

    int Add(AnimationScript* script, float weight);
    int Remove(AnimationScript* script);
    int Clear();
    void SetFlags(uint32_t bits);
    void ClearFlags(uint32_t bits);
    int Contains(const AnimationScript* script) const;
    int SetSpeed(const AnimationScript* script, float speed);
    float GetFrame(const AnimationScript* script) const;
    int SeekToFrame(const AnimationScript* script, int32_t frame);
    int Advance(float dt, float speedValue, int sync);
    // Blends every entry into the pose accumulators (the parts' counts cleared first).
    void Blend();
    int Apply(port::rwl::RwlClump* clump);

    int32_t capacity;
    int32_t count = 0;
    Entry* entries;
    uint32_t defaultFlags = 1;

private:
    void ResetEntry(Entry& entry);
    void SeekEntry(Entry& entry, float t);
    void BlendEntry(const Entry& entry);
    int AdvanceEntry(Entry& entry, float dt);
    void RemoveAt(int32_t index);
    Entry* Find(const AnimationScript* script) const;
};

// (A mixer's 32-bit identity in replay words: world/mixerHandle.h; forgotten when it goes.)
// Empties every live mixer: the scripts they play are about to be freed.
void ClearAllAnimationMixers();

// The matrix of a pose for row vectors: rotation rows scaled by the scale, translation last.
void PoseToMatrix(float out[16], const PosePart& pose);
void QuatSlerp(float out[4], const float a[4], const float b[4], float t);

// The part frame table of a clump: its parts by tag & 0x7fff, kept as the clump's data.
// Parts above 255 are left out (reported by the assertion box).
struct PartFrameTable {
    port::rwl::RwlClump** parts = nullptr;
    int count = 0;
};
void BuildPartFrameTable(port::rwl::RwlClump* clump);
void FreePartFrameTable(port::rwl::RwlClump* clump);
