// Explosions: the short animated flash a wrecked cycle, a bomb or a hook's strike leaves. A
// flat model whose material steps through the frames of one explosion set every 10 ticks; one
// that follows a cycle stays a unit in front of it, towards the main camera.
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"
#include "world/base.h"
#include "world/replayRecorder.h"

#include <cstdint>

struct ModelInstance;

class Explosion : public GameObject {
public:
    // An explosion of the set `type` at the source (when given), following it unless the type
    // is 1 (cycles use 0, bombs and hooks 1). Null, with an assertion, for a set that does
    // not exist.
    static Explosion* Create(GameObject* source, int32_t type);
    ~Explosion() override;

    void RecordFrame() override;
    void PlaceModel() override;
    // Replay playback of an explosion's frame record, after its tag word.
    static void PlayFrame();

    static constexpr int32_t kSetCount = 2;
    static constexpr int32_t kTicksPerFrame = 10;
    static constexpr int32_t kModelKind = 20;
    static constexpr uint32_t kFrameRecord = TagWord(ReplayRecordTag::kExplosionFrameRecord);

    int32_t life = 0;
    int32_t set = 0;
    int32_t frameTimer = 0;
    int32_t frame = 0;
    GameObject* followed = nullptr;
    ModelInstance* model = nullptr;

private:
    Explosion() = default;
    void Init(int32_t type);
    void Follow();
};

// Every explosion.
extern IntrusiveList<ListNode> gExplosions;
