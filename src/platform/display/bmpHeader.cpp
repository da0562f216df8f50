/*
 * Reads and writes the parts of a Windows bitmap through a FILE that the caller positions by
 * calling in order: ReadBmpHeader, ReadBmpColorTable, SeekToPixels, then the pixel data. Each step
 * starts where the one before left the file. For RLE8 pictures ReadRle8Data fetches the compressed
 * bytes in one piece and DecodeRle8 unpacks them row by row through a callback. WriteBmp8 builds a
 * whole 8-bit file in memory and writes it with one call.
 */
#include "platform/display/bmpHeader.h"

#include "port/byteOrder.h"
#include "port/win32/file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr long kHeadersSize = 54;

} // namespace

uint32_t BmpHeader::ColorCount() const {
    // The stored count is returned unbounded, so ReadBmpColorTable limits it to 256. An 8-bit
    // picture that stores 0 has 256 colours.
    if (colorsUsed) return colorsUsed;
    return bitCount <= 8 ? 1u << bitCount : 0;
}

bool BmpHeader::SeekToPixels(std::FILE* file) const {
    long here = std::ftell(file);
    if (here < 0) return false;
    // The file is never moved backwards: an offset at or before the current position leaves it
    // where it is and still counts as success.
    if (pixelOffset > static_cast<uint32_t>(here))
        return std::fseek(file, static_cast<long>(pixelOffset), SEEK_SET) == 0;
    return true;
}

// Fields are stored as found, and range checks are left to the caller. A header of 124 bytes makes
// the reader skip the 84 bytes after the first 40.
bool ReadBmpHeader(std::FILE* file, BmpHeader* header) {
    uint8_t fileHeader[14];
    uint8_t info[40];
    if (!file || std::fread(fileHeader, 1, sizeof fileHeader, file) != sizeof fileHeader)
        return false;
    if (std::fread(info, 1, sizeof info, file) != sizeof info) return false;
    header->pixelOffset = port::ReadLe32(fileHeader + 10);
    header->infoSize = port::ReadLe32(info);
    header->width = static_cast<int32_t>(port::ReadLe32(info + 4));
    header->height = static_cast<int32_t>(port::ReadLe32(info + 8));
    header->bitCount = port::ReadLe16(info + 14);
    header->compression = port::ReadLe32(info + 16);
    header->imageSize = port::ReadLe32(info + 20);
    header->colorsUsed = port::ReadLe32(info + 32);
    // Larger information headers keep the colour table after their extra fields.
    if (header->infoSize > 40 && header->infoSize <= 1024)
        return std::fseek(file, static_cast<long>(header->infoSize - 40), SEEK_CUR) == 0;
    return true;
}

bool ReadBmpColorTable(std::FILE* file, const BmpHeader& header, uint8_t out[256 * 4], int* count) {
    // Clearing all 256 entries lets a caller look up any 8-bit pixel value, even one past the
    // stored count.
    std::memset(out, 0, 256 * 4);
    *count = 0;
    if (header.pixelOffset == kHeadersSize) return true;
    const uint32_t n = std::min<uint32_t>(header.ColorCount(), 256);
    if (n && std::fread(out, 4, n, file) != n) return false;
    *count = static_cast<int>(n);
    return true;
}

bool ReadRle8Data(std::FILE* file, const BmpHeader& header, uint32_t maxBytes,
                  std::vector<uint8_t>* data) {
    uint32_t size = header.imageSize;
    if (size == 0) {
        // Size left open by the writer: the rest of the file.
        long here = std::ftell(file);
        if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
        long end = std::ftell(file);
        if (end < here || std::fseek(file, here, SEEK_SET) != 0) return false;
        // One byte more than the limit is enough to fail the test below, and capping here keeps a
        // very long file within 32 bits. With maxBytes 614400 and 700000 bytes left, size becomes
        // 614401 and is rejected.
        size = static_cast<uint32_t>(std::min<long>(end - here, static_cast<long>(maxBytes) + 1));
    }
    if (size > maxBytes) return false;
    data->resize(size);
    return std::fread(data->data(), 1, size, file) == size;
}

void DecodeRle8(const std::vector<uint8_t>& data, int width, int rows, std::vector<uint8_t>* row,
                const std::function<void(int)>& emitRow) {
    const std::size_t n = data.size();
    std::size_t i = 0;
    int x = 0, r = 0;
    // The row is cleared after it is handed out, so pixels that the next codes do not cover come
    // out as index 0.
    auto finishRow = [&] {
        emitRow(r);
        std::fill(row->begin(), row->end(), 0);
        ++r;
        x = 0;
    };
    // Codes come in pairs, so a single byte left at the end is ignored.
    while (i + 1 < n && r < rows) {
        const uint8_t count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
            // x keeps counting past the width, so surplus pixels are dropped and do not wrap into
            // the next row.
            for (int k = 0; k < count; ++k, ++x)
                if (x >= 0 && x < width) (*row)[static_cast<std::size_t>(x)] = value;
            continue;
        }
        if (value == 0) {
            finishRow();
        } else if (value == 1 || value == 2) {
            break;
        } else {
            // A literal run copies value bytes and is padded to an even length: 00 03 07 08 09 00
            // writes 7, 8, 9 and skips the last byte.
            for (int k = 0; k < value && i < n; ++k, ++x, ++i)
                if (x < width) (*row)[static_cast<std::size_t>(x)] = data[i];
            if (value & 1) ++i;
        }
    }
    // A picture that ends without an end-of-line code still has its last row in the buffer; after
    // a complete picture r equals rows and nothing is emitted twice.
    if (r < rows) emitRow(r);
}

int WriteBmp8(const char* path, int width, int height, const uint8_t* pixels, const uint8_t* colors,
              int colorCount) {
    if (!path || width <= 0 || height <= 0 || !pixels || colorCount < 0 || colorCount > 256)
        return 0;
    // Rows in the file are padded to a multiple of four bytes, so a width of 5 takes 8.
    const uint32_t rowSize = (static_cast<uint32_t>(width) + 3) & ~3u;
    const uint32_t offset = kHeadersSize + 4u * static_cast<uint32_t>(colorCount);
    const uint32_t size = offset + rowSize * static_cast<uint32_t>(height);
    // The zero fill supplies the row padding, the fourth byte of each colour and the header fields
    // not set below, among them compression 0.
    std::vector<uint8_t> out(size, 0);
    auto put32 = [&](std::size_t at, uint32_t v) { port::WriteLe32(out.data() + at, v); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, size);
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    port::WriteLe16(out.data() + 26, 1);
    port::WriteLe16(out.data() + 28, 8);
    put32(34, rowSize * static_cast<uint32_t>(height));
    put32(46, static_cast<uint32_t>(colorCount));
    for (int i = 0; i < colorCount; ++i) {
        out[kHeadersSize + i * 4 + 0] = colors[i * 3 + 2];
        out[kHeadersSize + i * 4 + 1] = colors[i * 3 + 1];
        out[kHeadersSize + i * 4 + 2] = colors[i * 3 + 0];
    }
    // A positive height means that the bottom row is stored first, so row 0 goes to the end of the
    // file.
    for (int r = 0; r < height; ++r)
        std::memcpy(out.data() + offset + rowSize * static_cast<uint32_t>(height - 1 - r),
                    pixels + static_cast<std::size_t>(r) * width, static_cast<std::size_t>(width));
    std::FILE* f = port::win32::OpenFile(path, "wb");
    if (!f) return 0;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The file is closed even after a failed write, and a failing close counts as an error because
    // buffered data may be written only then.
    return std::fclose(f) == 0 && written ? 1 : 0;
}
