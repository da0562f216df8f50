// Reading of Windows bitmap files: the two headers, the colour table and RLE8 data, each
// bounded so that a damaged file cannot make a reader write past its buffers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

inline constexpr uint32_t kBmpRgb = 0;
inline constexpr uint32_t kBmpRle8 = 1;

struct BmpHeader {
    uint32_t pixelOffset = 0;
    uint32_t infoSize = 0;
    int32_t width = 0;
    int32_t height = 0; // negative for a top-down picture
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    uint32_t colorsUsed = 0;

    // Colour count: colorsUsed, else 1 << bitCount for pictures of up to 8 bits, else 0.
    uint32_t ColorCount() const;
    // Moves to the pixel data when it starts after the current position.
    bool SeekToPixels(std::FILE* file) const;
};

// The 14-byte file header and the 40-byte information header; false on a short read.
bool ReadBmpHeader(std::FILE* file, BmpHeader* header);

// Reads at most 256 colour-table entries (4 bytes: blue, green, red, unused) into out,
// unless the pixel data follows the headers directly (then *count is 0). False on a short
// read.
bool ReadBmpColorTable(std::FILE* file, const BmpHeader& header, uint8_t out[256 * 4], int* count);

// The compressed bytes of an RLE8 picture, at most maxBytes; false when larger or short.
bool ReadRle8Data(std::FILE* file, const BmpHeader& header, uint32_t maxBytes,
                  std::vector<uint8_t>* data);

// Decodes RLE8 codes into one row buffer of width bytes and hands each finished row index
// (0 = first row of the file) to emitRow; runs past the row and rows past the picture are
// dropped. The delta escape ends the picture.
void DecodeRle8(const std::vector<uint8_t>& data, int width, int rows, std::vector<uint8_t>* row,
                const std::function<void(int)>& emitRow);

// Writes an uncompressed 8-bit BMP (pixels top row first, colors as red, green, blue,
// colorCount of them), atomically. 1 on success.
int WriteBmp8(const char* path, int width, int height, const uint8_t* pixels, const uint8_t* colors,
              int colorCount);
