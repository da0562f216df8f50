// Text drawn to a coverage mask with the DejaVu faces, for generated pictures.
#pragma once

#include <cstdint>
#include <vector>

namespace port::image {

struct TextMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage; // 0..255 per pixel, rows packed
};

// False when the face cannot be opened or the text is empty.
bool RenderTextMask(const char* text, int pointSize, bool bold, TextMask* out);

} // namespace port::image
