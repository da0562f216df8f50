// RIFF file reading in the manner of the multimedia file functions: open, read, seek, and
// descend into and ascend out of chunks. Chunks are checked against their parent and the
// file's end, so a truncated or garbled file fails to descend instead of reading past it.
#pragma once

#include "port/byteOrder.h"
#include "port/fourCharTag.h"
#include "port/win32/types.h"

#include <cstdint>
#include <cstdio>

namespace port::winmm {

using win32::DWORD;
using win32::LONG;
using win32::UINT;

using FOURCC = DWORD;
using MMRESULT = UINT;

// The chunk id of four characters ("WAVE"), as they stand in the file read as a little-endian
// word; text of any other length does not compile.
constexpr FOURCC RiffChunkId(const char (&text)[5]) {
    return FourCharTagLe(text);
}

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMIOERR_CANNOTSEEK = 263;
inline constexpr MMRESULT MMIOERR_CANNOTREAD = 261;
inline constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;

inline constexpr DWORD MMIO_READ = 0x0;
inline constexpr DWORD MMIO_ALLOCBUF = 0x10000;
inline constexpr UINT MMIO_FINDCHUNK = 0x10;
inline constexpr UINT MMIO_FINDRIFF = 0x20;

struct MmioFile;
using HMMIO = MmioFile*;

struct MMCKINFO {
    FOURCC chunkId;
    DWORD size;       // bytes of data (for "RIFF", the form type included)
    FOURCC formType;  // "RIFF" and "LIST" chunks only
    DWORD dataOffset; // file offset of the data
    DWORD flags;
};

// Opens a game path for reading (case-insensitive lookup); null when it does not open.
HMMIO mmioOpen(const char* path, void* info, DWORD flags);
MMRESULT mmioClose(HMMIO file, UINT flags);
// Bytes read (short at the end of the file), or -1 on error.
LONG mmioRead(HMMIO file, char* buffer, LONG bytes);
// Origins SEEK_SET, SEEK_CUR, SEEK_END. The new offset, or -1 when it would lie outside the file.
LONG mmioSeek(HMMIO file, LONG offset, int origin);
// From the current position (within `parent` when given), finds the next chunk (with
// MMIO_FINDCHUNK the next with chunk->chunkId, with MMIO_FINDRIFF the next "RIFF" chunk of
// form chunk->formType) and moves to its data (past the form type for "RIFF"/"LIST").
MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags);
// Moves past the end of the chunk (and its pad byte).
MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT flags);

} // namespace port::winmm
