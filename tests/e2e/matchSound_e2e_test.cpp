// A match played headless is heard: everything the sound mixer plays is kept in a wave file
// (VESKER_SOUND_CAPTURE), which must hold the announcer over the rules box and the engines
// once play has started, for as long as the match ran.
#include "support/childProcess.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Recording {
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;

    double Seconds() const {
        return channels && rate ? static_cast<double>(samples.size()) / channels / rate : 0.0;
    }
    // Root mean square level of [from, to) seconds, all channels together.
    double Level(double from, double to) const {
        const auto begin = static_cast<size_t>(from * rate) * channels;
        const auto end = std::min(samples.size(), static_cast<size_t>(to * rate) * channels);
        if (begin >= end) return 0.0;
        double sum = 0.0;
        for (size_t i = begin; i < end; ++i) sum += double(samples[i]) * samples[i];
        return std::sqrt(sum / double(end - begin));
    }
};

// Reads the 16-bit PCM wave file the mixer writes: "RIFF", "WAVE", "fmt ", then "data".
bool ReadRecording(const std::string& path, Recording* out) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0 ||
        std::memcmp(bytes.data() + 36, "data", 4) != 0)
        return false;
    auto half = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
    };
    if (half(34) != 16) return false;
    out->channels = static_cast<int>(half(22));
    out->rate = static_cast<int>(half(24) | half(26) << 16);
    const size_t dataBytes = half(40) | half(42) << 16;
    if (dataBytes > bytes.size() - 44) return false;
    out->samples.resize(dataBytes / 2);
    std::memcpy(out->samples.data(), bytes.data() + 44, out->samples.size() * 2);
    return out->channels > 0 && out->rate > 0;
}

} // namespace

TEST(MatchSound, AWarIsHeardFromTheRulesBoxToThePlay) {
    const std::string tree = testsupport::InstallSampleTree(VESKER_MKDATA_PATH, "vesker-sound");
    ASSERT_FALSE(tree.empty()) << "mkdata --install failed";
    const std::string wave =
        (std::filesystem::path(testsupport::MakeTempDir("vesker-sound-wave")) / "war.wav").string();
    // 600 frames of 16 ms: the rules box and the countdown, then about two seconds of play.
    const testsupport::ProgramRun run =
        testsupport::RunGameOnTree(tree, "vesker-sound-run",
                                   {"VESKER_MATCH=war 1 1", "VESKER_FRAME_MS=16",
                                    "VESKER_MAX_FRAMES=600", "VESKER_SOUND_CAPTURE=" + wave});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    Recording heard;
    ASSERT_TRUE(ReadRecording(wave, &heard)) << wave;
    EXPECT_EQ(heard.channels, 2);
    // As long as the match ran on its stepped clock (a few frames of loading besides).
    EXPECT_NEAR(heard.Seconds(), 600 * 0.016, 1.0);
    // The announcer over the rules box, then the countdown's numbers.
    EXPECT_GT(heard.Level(0.0, 2.0), 500.0);
    EXPECT_GT(heard.Level(5.0, 8.0), 300.0);
    // Play has started: the opponent's engine runs.
    EXPECT_GT(heard.Level(heard.Seconds() - 1.5, heard.Seconds()), 100.0);
    // Between the announcements the match is quiet, not noise.
    EXPECT_LT(heard.Level(2.5, 5.0), 200.0);
}
