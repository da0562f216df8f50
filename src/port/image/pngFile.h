// PNG reading and writing of 8-bit RGB(A) pictures (screenshots, golden test images).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace port::image {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width * height * 3 bytes, rows top to bottom
};

// Writes atomically (temporary file, then rename). Returns false with a reason in error.
bool WritePng(const std::string& path, const RgbImage& image, std::string* error = nullptr);

// Reads any PNG as 8-bit RGB (palette, grey and alpha are converted; alpha is dropped).
bool ReadPng(const std::string& path, RgbImage* image, std::string* error = nullptr);

} // namespace port::image
