/*
 * Walks the chunks of a RIFF file over a stdio stream. The size measured by mmioOpen bounds later
 * seeks and descents. The stream position is the state shared between calls: mmioDescend searches
 * onward from it and fills an MMCKINFO, mmioRead consumes data, and mmioAscend uses the same
 * MMCKINFO to step to the next sibling.
 */
#include "port/winmm/riff.h"

#include "port/win32/file.h"

#include <cstdint>
#include <cstdio>
#include <new>

namespace port::winmm {

struct MmioFile {
    std::FILE* file;
    std::int64_t size;
};

namespace {

constexpr FOURCC kRiff = RiffChunkId("RIFF");
constexpr FOURCC kList = RiffChunkId("LIST");

// Assembles the value from bytes, so the host's byte order does not matter; false when fewer than
// four bytes remain.
bool ReadWord(std::FILE* f, DWORD* value) {
    std::uint8_t b[4];
    if (std::fread(b, 1, 4, f) != 4) return false;
    *value = ReadLe32(b);
    return true;
}

} // namespace

HMMIO mmioOpen(const char* path, void*, DWORD) {
    if (!path) return nullptr;
    std::FILE* f = win32::OpenFile(path, "rb");
    if (!f) return nullptr;
    std::int64_t size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    // A failed measurement leaves size at -1 and ends here too. The upper limit keeps every offset
    // within a LONG, and the last seek rewinds for the first reader.
    if (size < 0 || size > 0x7FFFFFFF || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return nullptr;
    }
    auto* m = new (std::nothrow) MmioFile{f, size};
    if (!m) std::fclose(f);
    return m;
}

MMRESULT mmioClose(HMMIO file, UINT) {
    if (!file) return MMIOERR_CANNOTREAD;
    std::fclose(file->file);
    delete file;
    return MMSYSERR_NOERROR;
}

LONG mmioRead(HMMIO file, char* buffer, LONG bytes) {
    if (!file || !buffer || bytes < 0) return -1;
    size_t got = std::fread(buffer, 1, static_cast<size_t>(bytes), file->file);
    // A short count alone is just the end of the file; only a stream error turns it into -1.
    if (got < static_cast<size_t>(bytes) && std::ferror(file->file)) return -1;
    return static_cast<LONG>(got);
}

LONG mmioSeek(HMMIO file, LONG offset, int origin) {
    if (!file) return -1;
    std::int64_t base = 0;
    if (origin == SEEK_CUR)
        base = std::ftell(file->file);
    else if (origin == SEEK_END)
        base = file->size;
    else if (origin != SEEK_SET)
        return -1;
    std::int64_t target = base + offset;
    // The end itself is a valid target: in a 100-byte file, -10 from SEEK_END gives 90 and offset
    // 100 is accepted, but 101 is refused.
    if (target < 0 || target > file->size) return -1;
    if (std::fseek(file->file, static_cast<long>(target), SEEK_SET) != 0) return -1;
    return static_cast<LONG>(target);
}

MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags) {
    if (!file || !chunk) return MMIOERR_CHUNKNOTFOUND;
    std::int64_t end = file->size;
    if (parent) {
        // Summed in 64 bits so a huge claimed size cannot wrap; a parent can only narrow the
        // file's bound.
        std::int64_t parentEnd = static_cast<std::int64_t>(parent->dataOffset) + parent->size;
        if (parentEnd < end) end = parentEnd;
    }
    // The chunk is both request and result, so the wanted values are taken out first. A failed
    // search leaves it unchanged.
    FOURCC wantId = chunk->chunkId;
    FOURCC wantForm = chunk->formType;
    std::int64_t at = std::ftell(file->file);
    while (at >= 0 && at + 8 <= end) {
        DWORD id = 0;
        DWORD size = 0;
        if (std::fseek(file->file, static_cast<long>(at), SEEK_SET) != 0 ||
            !ReadWord(file->file, &id) || !ReadWord(file->file, &size)) {
            return MMIOERR_CHUNKNOTFOUND;
        }
        std::int64_t data = at + 8;
        // A chunk that claims more than its parent or the file holds is garbled.
        if (data + static_cast<std::int64_t>(size) > end) return MMIOERR_CHUNKNOTFOUND;
        bool container = id == kRiff || id == kList;
        DWORD form = 0;
        if (container && (size < 4 || !ReadWord(file->file, &form))) return MMIOERR_CHUNKNOTFOUND;
        // Without a find flag the very next chunk matches; MMIO_FINDRIFF wins if both flags are
        // set.
        bool match = true;
        if (flags & MMIO_FINDRIFF)
            match = id == kRiff && form == wantForm;
        else if (flags & MMIO_FINDCHUNK)
            match = id == wantId;
        if (match) {
            chunk->chunkId = id;
            chunk->size = size;
            chunk->formType = container ? form : 0;
            chunk->dataOffset = static_cast<DWORD>(data);
            chunk->flags = 0;
            // dataOffset and size still include the form type, but reading starts after it: a RIFF
            // chunk at 0 has dataOffset 8 and leaves the position at 12.
            std::fseek(file->file, static_cast<long>(data + (container ? 4 : 0)), SEEK_SET);
            return MMSYSERR_NOERROR;
        }
        // Chunks start on even offsets: data at 20 with size 5 puts the next header at 26.
        // Containers that do not match are skipped whole.
        at = data + size + (size & 1);
    }
    return MMIOERR_CHUNKNOTFOUND;
}

MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT) {
    if (!file || !chunk) return MMIOERR_CANNOTSEEK;
    // Worked out from the chunk and not the current position, so it does not matter how much was
    // read.
    std::int64_t next =
        static_cast<std::int64_t>(chunk->dataOffset) + chunk->size + (chunk->size & 1);
    // The last chunk may lack its pad byte, which would put the target one past the end.
    if (next > file->size) next = file->size;
    if (std::fseek(file->file, static_cast<long>(next), SEEK_SET) != 0) return MMIOERR_CANNOTSEEK;
    return MMSYSERR_NOERROR;
}

} // namespace port::winmm
