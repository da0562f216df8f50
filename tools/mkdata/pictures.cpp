// Pictures the platform layer loads by name: the software mouse cursor of the accelerated
// display ("data\select\cursor.bmp", pure red is its transparent colour).
#include "writer.h"

#include "platform/display/bmpHeader.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace mkdata {
namespace {

constexpr int kCursorSize = 16;

// An arrow pointing up and left with its tip at the hot spot (0, 0): white with a black
// outline on the transparent background.
std::vector<uint8_t> CursorPixels() {
    enum : uint8_t { kClear = 0, kOutline = 1, kFill = 2 };
    std::vector<uint8_t> pixels(kCursorSize * kCursorSize, kClear);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x <= y && x < 8; ++x) {
            const bool edge = x == 0 || x == y || y == 11 || x == 7;
            pixels[y * kCursorSize + x] = edge ? kOutline : kFill;
        }
    }
    for (int y = 8; y < 15; ++y) { // the stem
        for (int x = 3; x < 6; ++x) {
            const bool edge = x == 3 || x == 5 || y == 14;
            pixels[y * kCursorSize + x + (y - 8) / 2] = edge ? kOutline : kFill;
        }
    }
    return pixels;
}

bool WritePictures(const std::string& dataDir, std::string* error) {
    const std::filesystem::path dir = std::filesystem::path(dataDir) / "data" / "select";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        *error = "cannot create " + dir.string() + ": " + ec.message();
        return false;
    }
    const uint8_t colors[] = {255, 0, 0, 0, 0, 0, 255, 255, 255};
    const std::vector<uint8_t> pixels = CursorPixels();
    const std::string path = (dir / "cursor.bmp").string();
    if (!WriteBmp8(path.c_str(), kCursorSize, kCursorSize, pixels.data(), colors, 3)) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

const MkdataWriter kPicturesWriter("pictures", WritePictures);

} // namespace
} // namespace mkdata
