// Writing PCM WAVE files (the sample data generator and test fixtures).
#pragma once

#include "port/winmm/waveFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace port::winmm {

// Writes a RIFF "WAVE" file with a 16-byte "fmt " chunk (block align and bytes per second
// completed from the format) and a "data" chunk holding `data`, atomically (a temporary
// file beside it, then renamed). False when it cannot be written.
bool WriteWaveFile(const std::string& path, const WAVEFORMATEX& format,
                   const std::vector<std::uint8_t>& data);

} // namespace port::winmm
