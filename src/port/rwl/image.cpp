/*
 * Holds pictures in memory and moves them to and from bitmap files. An image is either one palette
 * index per pixel or three bytes per pixel in red, green, blue order, with rows stored top first
 * and no padding. Reading goes from the whole file in memory through the parser, which checks
 * sizes and offsets against the data before using them; writing validates the image, builds the
 * complete file in a vector and hands it over in one call. Failures return false and fill the
 * error text if the caller supplied one.
 */
#include "port/rwl/image.h"

#include "port/byteOrder.h"
#include "port/win32/atomicFile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace port::rwl {

// Does no bounds checks: x and y must lie inside the picture and, when paletted, the stored index
// inside the palette. ValidateImage establishes the size and index conditions.
ImageColour Image::At(int x, int y) const {
    std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
    if (paletted) return palette[pixels[i]];
    return {pixels[i * 3], pixels[i * 3 + 1], pixels[i * 3 + 2]};
}

bool ValidateImage(const Image& image, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxImageSide ||
        image.height > kMaxImageSide)
        return fail("picture size out of range");
    // The sides are known to be positive and limited by here, so the casts cannot turn a negative
    // side into a huge count.
    std::size_t count = std::size_t(image.width) * std::size_t(image.height);
    if (image.paletted) {
        if (image.palette.empty() || image.palette.size() > 256) return fail("bad palette size");
        if (image.pixels.size() != count) return fail("pixel count does not match size");
        // At and other users index the palette directly, so one index equal to the palette size is
        // already out of range: with 16 colours, 15 passes and 16 fails.
        for (std::uint8_t p : image.pixels)
            if (p >= image.palette.size()) return fail("pixel index beyond the palette");
    } else if (image.pixels.size() != count * 3) {
        return fail("pixel count does not match size");
    }
    return true;
}

// Replaces the contents of out. A file of exactly maxBytes is accepted; on failure out may still
// hold the chunks read before it.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>* out,
                   std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    out->clear();
    std::uint8_t buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Tested before the chunk is appended, so out never grows past the limit.
        if (out->size() + got > maxBytes) {
            std::fclose(file);
            if (error) *error = path + ": file too large";
            return false;
        }
        out->insert(out->end(), buffer, buffer + got);
    }
    // fread returns 0 both at the end of the file and on an error, so ferror tells them apart; it
    // has to be asked before the file is closed.
    bool bad = std::ferror(file) != 0;
    std::fclose(file);
    if (bad) {
        if (error) *error = path + ": read error";
        return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         std::string* error) {
    // The full qualification matters: an unqualified call would find this function itself and
    // recurse.
    return port::win32::WriteFileAtomically(path, data, size, error);
}

namespace {

// Counts the zero bits below the lowest set bit, e.g. 10 for 0x7C00. The test for a zero mask
// keeps the loop from running forever.
int MaskShift(std::uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}
int MaskMax(std::uint32_t mask) {
    return mask ? int(mask >> MaskShift(mask)) : 0;
}
// Scales a masked field to 0..255, rounding down. With mask 0x7C00 the shift is 10 and the top
// value 31, so a field of 16 gives 16 * 255 / 31 = 131 and 31 gives 255. An empty mask gives 0,
// which also avoids dividing by zero.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    int top = MaskMax(mask);
    if (!top) return 0;
    return std::uint8_t(((pixel & mask) >> MaskShift(mask)) * 255u / unsigned(top));
}

} // namespace

// Accepts uncompressed 1, 4, 8, 16, 24 and 32-bit bitmaps, plus 16 and 32-bit ones with explicit
// channel masks. The picture is built in a local and moved out at the end, so a failure leaves
// *image as it was.
bool ParseBmp(const std::uint8_t* data, std::size_t size, Image* image, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "bitmap: " + why;
        return false;
    };
    // Covers every fixed header field read below and keeps size - 14 from wrapping around.
    if (size < 54) return fail("truncated header");
    if (data[0] != 'B' || data[1] != 'M') return fail("not a bitmap");
    std::uint32_t offset = ReadLe32(data + 10);
    std::uint32_t infoSize = ReadLe32(data + 14);
    if (infoSize < 40 || infoSize > size - 14) return fail("bad information header");
    std::int32_t width = std::int32_t(ReadLe32(data + 18));
    std::int32_t rawHeight = std::int32_t(ReadLe32(data + 22));
    std::uint16_t bits = ReadLe16(data + 28);
    std::uint32_t compression = ReadLe32(data + 30);
    std::uint32_t colours = ReadLe32(data + 46);
    // The one negative value whose negation does not fit in 32 bits, so it must be refused before
    // the sign is flipped.
    if (rawHeight == INT32_MIN) return fail("bad height");
    bool topDown = rawHeight < 0;
    std::int32_t height = topDown ? -rawHeight : rawHeight;
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
        return fail("size out of range");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return fail("unsupported bit count");
    std::uint32_t masks[3] = {0, 0, 0};
    if (compression == 3 && (bits == 16 || bits == 32)) {
        // The three masks follow the first 40 bytes of the information header, at bytes 54 to 65.
        if (14 + 40 + 12 > size) return fail("truncated masks");
        for (int i = 0; i < 3; ++i) masks[i] = ReadLe32(data + 54 + 4 * i);
    } else if (compression != 0) {
        return fail("compressed bitmaps are not supported");
    } else if (bits == 16) {
        // Without explicit masks, 16-bit pixels hold five bits per channel and the top bit is
        // ignored; for 32-bit pixels the top byte is ignored.
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bits == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
    Image result;
    result.width = width;
    result.height = height;
    result.paletted = bits <= 8;
    if (result.paletted) {
        // A colour count of zero means the full table for the depth, e.g. 16 entries at 4 bits.
        std::uint32_t count = colours ? colours : (1u << bits);
        if (count > (1u << bits)) return fail("too many colours");
        std::size_t tableAt = 14 + infoSize;
        if (tableAt + std::size_t(count) * 4 > size) return fail("truncated colour table");
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* e = data + tableAt + i * 4;
            // Table entries are stored blue, green, red and a fourth byte that is skipped.
            result.palette.push_back({e[2], e[1], e[0]});
        }
    }
    // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32
    // = 3 words, so 12 bytes.
    std::size_t rowBytes = ((std::size_t(width) * bits + 31) / 32) * 4;
    // The offset is compared first, so size - offset cannot wrap.
    if (offset > size || rowBytes * std::size_t(height) > size - offset)
        return fail("truncated pixels");
    std::size_t count = std::size_t(width) * std::size_t(height);
    result.pixels.resize(result.paletted ? count : count * 3);
    for (int y = 0; y < height; ++y) {
        // A positive height means the bottom row comes first in the file, so the result's row 0 is
        // then read from file row height - 1.
        const std::uint8_t* row =
            data + offset + rowBytes * std::size_t(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            if (result.paletted) {
                unsigned index;
                if (bits == 8)
                    index = row[x];
                else if (bits == 4)
                    index = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
                else
                    index = (row[x / 8] >> (7 - (x & 7))) & 1;
                // The table may be shorter than the depth allows, so an index that fits the bits
                // can still lie beyond it.
                if (index >= result.palette.size())
                    return fail("pixel index beyond the colour table");
                result.pixels[i] = std::uint8_t(index);
            } else {
                std::uint8_t* out = &result.pixels[i * 3];
                if (bits == 24) {
                    out[0] = row[x * 3 + 2], out[1] = row[x * 3 + 1], out[2] = row[x * 3];
                } else {
                    std::uint32_t p = bits == 16 ? ReadLe16(row + x * 2) : ReadLe32(row + x * 4);
                    out[0] = Channel(p, masks[0]);
                    out[1] = Channel(p, masks[1]);
                    out[2] = Channel(p, masks[2]);
                }
            }
        }
    }
    *image = std::move(result);
    return true;
}

bool ReadBmp(const std::string& path, Image* image, std::string* error) {
    std::vector<std::uint8_t> data;
    if (!ReadWholeFile(path, 64u << 20, &data, error)) return false;
    if (!ParseBmp(data.data(), data.size(), image, error)) {
        // ReadWholeFile already names the path in its own errors; only the parser's messages need
        // it added.
        if (error) *error = path + ": " + *error;
        return false;
    }
    return true;
}

// Writes 8-bit for paletted images and 24-bit otherwise, both uncompressed, so ParseBmp can read
// them back.
bool WriteBmp(const std::string& path, const Image& image, std::string* error) {
    if (!ValidateImage(image, error)) return false;
    int bits = image.paletted ? 8 : 24;
    std::size_t rowBytes = ((std::size_t(image.width) * bits + 31) / 32) * 4;
    std::uint32_t tableBytes = image.paletted ? std::uint32_t(image.palette.size()) * 4 : 0;
    std::uint32_t offset = 54 + tableBytes;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    AppendLe32(out, std::uint32_t(offset + rowBytes * std::size_t(image.height)));
    AppendLe32(out, 0);
    AppendLe32(out, offset);
    AppendLe32(out, 40);
    AppendLe32(out, std::uint32_t(image.width));
    // The height is written positive, which declares the rows bottom first and must agree with the
    // loop that writes them.
    AppendLe32(out, std::uint32_t(image.height));
    AppendLe16(out, 1);
    AppendLe16(out, std::uint16_t(bits));
    AppendLe32(out, 0);
    AppendLe32(out, std::uint32_t(rowBytes * std::size_t(image.height)));
    AppendLe32(out, 2835);
    AppendLe32(out, 2835);
    AppendLe32(out, image.paletted ? std::uint32_t(image.palette.size()) : 0);
    AppendLe32(out, 0);
    for (const ImageColour& c : image.palette) {
        out.push_back(c.blue);
        out.push_back(c.green);
        out.push_back(c.red);
        out.push_back(0);
    }
    for (int y = image.height - 1; y >= 0; --y) {
        std::size_t start = out.size();
        for (int x = 0; x < image.width; ++x) {
            std::size_t i = std::size_t(y) * std::size_t(image.width) + std::size_t(x);
            if (image.paletted) {
                out.push_back(image.pixels[i]);
            } else {
                out.push_back(image.pixels[i * 3 + 2]);
                out.push_back(image.pixels[i * 3 + 1]);
                out.push_back(image.pixels[i * 3]);
            }
        }
        // Fills the row up to its padded length with zeros: 3 pixels at 24 bits take 9 bytes and
        // gain 3.
        out.resize(start + rowBytes, 0);
    }
    return WriteFileAtomically(path, out.data(), out.size(), error);
}

} // namespace port::rwl
