/*
 * Paints a spoked wheel into a pixel array at three sizes and registers each under its own icon
 * number.
 */
#include "platform/shell/programIcons.h"

#include "port/win32/window.h"

#include <cstdint>
#include <vector>

using namespace port::win32;

namespace {

// A wheel: orange tyre, dark hub and spokes, transparent outside.
HICON DrawWheelIcon(int size) {
    std::vector<DWORD> pixels(static_cast<std::size_t>(size) * size, 0);
    // Distances run from the middle of the square: for size 16 the centre is 7.5, the outer radius
    // 8, the tyre's inner edge 5.76 and the hub 1.76.
    float centre = (static_cast<float>(size) - 1.0f) * 0.5f;
    float outer = static_cast<float>(size) * 0.5f;
    float tyre = outer * 0.72f;
    float hub = outer * 0.22f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = static_cast<float>(x) - centre, dy = static_cast<float>(y) - centre;
            float r2 = dx * dx + dy * dy;
            DWORD colour = 0;
            // The sizes drawn are even, so the offsets nearest the centre are -0.5 and 0.5 and
            // each spoke comes out two pixels wide.
            if (r2 <= outer * outer && r2 >= tyre * tyre)
                colour = 0xFFE07010u;
            else if (r2 <= hub * hub)
                colour = 0xFF303030u;
            else if (r2 < tyre * tyre && (dx * dx < 1.0f || dy * dy < 1.0f))
                colour = 0xFF606060u;
            pixels[static_cast<std::size_t>(y) * size + x] = colour;
        }
    }
    return CreateIconFromPixels(size, size, pixels.data());
}

} // namespace

void RegisterProgramIcons() {
    if (LoadIcon(nullptr, kIconLarge)) return;
    RegisterIconResource(kIconLarge, DrawWheelIcon(48));
    RegisterIconResource(kIconNormal, DrawWheelIcon(32));
    RegisterIconResource(kIconSmall, DrawWheelIcon(16));
}
