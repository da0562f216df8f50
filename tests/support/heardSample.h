// A catalogue sample that counts its plays instead of sounding, and a scope in which one
// catalogue entry plays only it.
#pragma once

#include "front/sounder.h"
#include "platform/sound/devAudio.h"

namespace testsupport {

class HeardSample : public SoundSample {
public:
    HeardSample() : SoundSample(0, 0, 0, 0, 1, 1.0f) {}
    Voice* Play(float, float, ListNode* at, int, int) override {
        ++plays;
        playedAt = at;
        return nullptr;
    }
    int plays = 0;
    ListNode* playedAt = nullptr;
};

// While it lives, catalogue entry `number` has the one variant `heard`; the entry as it was
// comes back at the end of the scope, however the test leaves it.
class HeardEntry {
public:
    HeardEntry(int number, HeardSample* heard)
        : entry_(gSoundCatalogue[number]), saved_(entry_), variants_{heard} {
        entry_.variants = variants_;
        entry_.variantCount = 1;
    }
    ~HeardEntry() { entry_ = saved_; }
    HeardEntry(const HeardEntry&) = delete;
    HeardEntry& operator=(const HeardEntry&) = delete;

private:
    SoundEntry& entry_;
    const SoundEntry saved_;
    SoundSample* variants_[1];
};

} // namespace testsupport
