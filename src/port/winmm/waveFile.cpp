/*
 * Builds a complete PCM-style WAVE file in memory, a 44-byte header followed by the data and a pad
 * byte if needed, and hands it to one atomic write.
 */
#include "port/winmm/waveFile.h"

#include "port/byteOrder.h"
#include "port/win32/atomicFile.h"
#include "port/winmm/riff.h"

#include <cstdio>
#include <filesystem>

namespace port::winmm {

bool WriteWaveFile(const std::string& path, const WAVEFORMATEX& format,
                   const std::vector<std::uint8_t>& data) {
    // Keeps the sizes below within 32 bits and the file within the limit mmioOpen accepts.
    if (data.size() > 0x7FFF0000u) return false;
    auto size = static_cast<std::uint32_t>(data.size());
    // Bytes per stereo 16-bit sample: 2 * 16 / 8 = 4.
    std::uint32_t blockAlign = format.channels * format.bitsPerSample / 8;
    std::vector<std::uint8_t> file;
    file.reserve(data.size() + 46);
    AppendLe32(file, RiffChunkId("RIFF"));
    // Leaves out the RIFF id and this field: 5 data bytes give 42 in a 50-byte file.
    AppendLe32(file, 4 + 8 + 16 + 8 + size + (size & 1));
    AppendLe32(file, RiffChunkId("WAVE"));
    AppendLe32(file, RiffChunkId("fmt "));
    AppendLe32(file, 16);
    AppendLe16(file, format.formatTag);
    AppendLe16(file, format.channels);
    AppendLe32(file, format.samplesPerSec);
    AppendLe32(file, format.samplesPerSec * blockAlign);
    AppendLe16(file, static_cast<std::uint16_t>(blockAlign));
    AppendLe16(file, format.bitsPerSample);
    AppendLe32(file, RiffChunkId("data"));
    AppendLe32(file, size);
    file.insert(file.end(), data.begin(), data.end());
    if (size & 1) file.push_back(0);

    return port::win32::WriteFileAtomically(path, file.data(), file.size());
}

} // namespace port::winmm
