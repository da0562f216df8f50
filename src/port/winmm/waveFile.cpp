#include "port/winmm/waveFile.h"

#include "port/win32/atomicFile.h"

#include <cstdio>
#include <filesystem>

namespace port::winmm {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

bool WriteWaveFile(const std::string& path, const WAVEFORMATEX& format,
                   const std::vector<std::uint8_t>& data) {
    if (data.size() > 0x7FFF0000u) return false;
    auto size = static_cast<std::uint32_t>(data.size());
    std::uint32_t blockAlign = format.channels * format.bitsPerSample / 8;
    std::vector<std::uint8_t> file;
    file.reserve(data.size() + 46);
    PutTag(file, "RIFF");
    Put32(file, 4 + 8 + 16 + 8 + size + (size & 1));
    PutTag(file, "WAVE");
    PutTag(file, "fmt ");
    Put32(file, 16);
    Put16(file, format.formatTag);
    Put16(file, format.channels);
    Put32(file, format.samplesPerSec);
    Put32(file, format.samplesPerSec * blockAlign);
    Put16(file, blockAlign);
    Put16(file, format.bitsPerSample);
    PutTag(file, "data");
    Put32(file, size);
    file.insert(file.end(), data.begin(), data.end());
    if (size & 1) file.push_back(0);

    return port::win32::WriteFileAtomically(path, file.data(), file.size());
}

} // namespace port::winmm
