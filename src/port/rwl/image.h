// Pictures as the library reads and writes them: paletted (up to 256 colours) or RGB, with
// the bitmap (BMP) reader and writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace port::rwl {

struct ImageColour {
    std::uint8_t red, green, blue;
};

struct Image {
    int width = 0;
    int height = 0;
    bool paletted = true;
    std::vector<ImageColour> palette; // paletted: 1..256 colours
    std::vector<std::uint8_t> pixels; // paletted: width*height indexes; else width*height*3 RGB
    ImageColour At(int x, int y) const;
};

// Largest picture side the library accepts.
inline constexpr int kMaxImageSide = 4096;

// Checks that the picture's sizes, palette and pixel count agree; false with a reason.
bool ValidateImage(const Image& image, std::string* error);

// Reads an uncompressed BMP (1, 4, 8, 16, 24 or 32 bits, bottom-up or top-down).
bool ReadBmp(const std::string& path, Image* image, std::string* error);
bool ParseBmp(const std::uint8_t* data, std::size_t size, Image* image, std::string* error);
// Writes an 8-bit BMP (paletted pictures) or a 24-bit BMP, atomically.
bool WriteBmp(const std::string& path, const Image& image, std::string* error);

// Reads a whole file of at most maxBytes; false with a reason.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>* out,
                   std::string* error);
// Writes bytes to path through a temporary file and a rename.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         std::string* error);

} // namespace port::rwl
