/*
 * Writes small wave files to a temporary directory and walks them with the mmio calls, checking
 * the data size, the format tag and the seek limits. A good file must descend through RIFF, "fmt "
 * and "data"; damaged copies of one must each stop on the way and give -1. Both tests go through
 * one helper that opens, walks and closes the file, so the two outcomes come from the same
 * sequence of calls.
 */
#include "port/winmm/riff.h"
#include "port/winmm/waveFile.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace port::winmm;

namespace {

std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Descends RIFF/WAVE, "fmt " and "data" as the sound loader does; the data size or -1.
long DataSizeOf(const std::string& path, WAVEFORMATEX* format) {
    HMMIO f = mmioOpen(path.c_str(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    if (!f) return -1;
    long result = -1;
    MMCKINFO riff{};
    riff.formType = RiffChunkId("WAVE");
    MMCKINFO chunk{};
    chunk.chunkId = RiffChunkId("fmt ");
    char raw[16];
    if (mmioDescend(f, &riff, nullptr, MMIO_FINDRIFF) == 0 &&
        mmioDescend(f, &chunk, &riff, MMIO_FINDCHUNK) == 0 && mmioRead(f, raw, 16) == 16) {
        format->formatTag = static_cast<WORD>(raw[0] | (raw[1] << 8));
        // The search for "data" starts where the file stands, so the "fmt " chunk is left first.
        // chunkId is then set anew because chunk serves both searches.
        mmioAscend(f, &chunk, 0);
        chunk.chunkId = RiffChunkId("data");
        if (mmioDescend(f, &chunk, &riff, MMIO_FINDCHUNK) == 0) result = chunk.size;
    }
    mmioClose(f, 0);
    return result;
}

} // namespace

TEST(Riff, ReadsTheChunksOfAWrittenWaveFile) {
    std::string dir = testsupport::MakeTempDir("riff");
    std::string path = dir + "/Tone.WAV";
    std::vector<std::uint8_t> data(1001, 0x90);
    ASSERT_TRUE(WriteWaveFile(path, {WAVE_FORMAT_PCM, 1, 22050, 0, 0, 8, 0}, data));
    WAVEFORMATEX format{};
    // Looked up without regard to case, as game paths are.
    EXPECT_EQ(DataSizeOf(dir + "/tone.wav", &format), 1001);
    EXPECT_EQ(format.formatTag, WAVE_FORMAT_PCM);

    HMMIO f = mmioOpen(path.c_str(), nullptr, MMIO_READ);
    ASSERT_NE(f, nullptr);
    // RIFF header 12, "fmt " 8 + 16, "data" header 8, and 1001 samples padded to an even 1002:
    // 1046 bytes. The chunk's own size stays 1001, without the pad byte.
    EXPECT_EQ(mmioSeek(f, 0, SEEK_END), 12 + 24 + 8 + 1002);
    EXPECT_EQ(mmioSeek(f, 1, SEEK_END), -1);
    EXPECT_EQ(mmioSeek(f, -1, SEEK_SET), -1);
    mmioClose(f, 0);
    EXPECT_EQ(mmioOpen((dir + "/missing.wav").c_str(), nullptr, MMIO_READ), nullptr);
}

TEST(Riff, TruncatedOrGarbledFilesFailToDescend) {
    std::string dir = testsupport::MakeTempDir("riff");
    std::string good = dir + "/good.wav";
    ASSERT_TRUE(WriteWaveFile(good, {WAVE_FORMAT_PCM, 1, 22050, 0, 0, 8, 0},
                              std::vector<std::uint8_t>(500, 0x80)));
    auto bytes = ReadAll(good);
    struct Case {
        const char* what;
        std::vector<char> bytes;
    };
    std::vector<Case> cases;
    // The good file has 12 + 24 + 8 + 500 = 544 bytes, so at 300 the data chunk still claims 500
    // bytes.
    cases.push_back({"cut inside the data", {bytes.begin(), bytes.begin() + 300}});
    cases.push_back({"cut inside the header", {bytes.begin(), bytes.begin() + 10}});
    cases.push_back({"empty", {}});
    auto noFmt = bytes;
    noFmt[12] = 'x';
    cases.push_back({"no fmt chunk", noFmt});
    auto noData = bytes;
    noData[36] = 'x';
    cases.push_back({"no data chunk", noData});
    auto huge = bytes;
    // The low three bytes of the little-endian data size: 500 becomes 0x00FFFFFF, or 16777215.
    huge[40] = huge[41] = huge[42] = static_cast<char>(0xFF);
    cases.push_back({"data size past the end", huge});
    auto notWave = bytes;
    notWave[8] = 'A';
    cases.push_back({"not a WAVE form", notWave});
    for (const auto& c : cases) {
        std::string path = dir + "/bad.wav";
        WriteAll(path, c.bytes);
        WAVEFORMATEX format{};
        EXPECT_EQ(DataSizeOf(path, &format), -1) << c.what;
    }
}
