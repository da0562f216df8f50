// The PCM wave format record shared by the RIFF reader and the sound buffers.
#pragma once

#include "port/win32/types.h"

namespace port::winmm {

using win32::DWORD;
using win32::WORD;

inline constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    WORD formatTag;
    WORD channels;
    DWORD samplesPerSec;
    DWORD avgBytesPerSec;
    WORD blockAlign;
    WORD bitsPerSample;
    WORD size; // extra bytes after the record (0 for PCM)
};

} // namespace port::winmm
