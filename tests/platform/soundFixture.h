// A headless sound device on the test clock over a temporary data tree of wave files.
#pragma once

#include "platform/sound/devAudio.h"
#include "platform/sound/soundChannel.h"
#include "support/savedGlobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes data\sounds\<number>.wav.
    void WriteSound(uint32_t number, const std::vector<uint8_t>& data, uint16_t channels = 1,
                    uint32_t rate = 22050, uint16_t bits = 8);
    std::string SoundPath(uint32_t number) const;
    // Advances the test clock in steps, running every stream's refill pass after each.
    void Run(uint32_t milliseconds, uint32_t step = 100);
    // Output frames as (left) samples from the capture.
    std::vector<int16_t> LeftChannel(const std::vector<int16_t>& capture) const;

    std::string root;
    std::string savedRoot; // gRootDirectory before the test
    std::vector<SoundSample*> samples;
    testsupport::SavedGlobals saved; // the settings and root the tests change
    SoundSample* MakeSample(uint32_t number, uint8_t flags = kSoundVolumeControl, uint8_t limit = 4,
                            uint8_t priority = 127);
};

// A stand-in emitter that stays where it is put: a game object's position and velocity
// operations.
struct FixedEmitter : ListNode {
    Vec3 at{0.0f, 0.0f, 0.0f};
    int GetPosition(Vec3* out) override {
        *out = at;
        return 1;
    }
    int GetVelocity(Vec3* out) override {
        *out = {0.0f, 0.0f, 0.0f};
        return 1;
    }
};

// The 16-bit output value of an 8-bit sample played at full volume.
int16_t Expected8(uint8_t b);
