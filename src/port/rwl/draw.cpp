#include "port/rwl/draw.h"
#include "port/rwl/drawBody.h"

#include <cstdlib>

namespace port::rwl {

namespace {

using DrawFunction = void (*)(const Target&, const Paint&, const ScreenVertex&, const ScreenVertex&,
                              const ScreenVertex&);

// The wide rasterizer where the processor has it, unless VESKER_RWL_WIDE=0 asks for the base
// one (both draw the same pixels; the setting lets either be checked on any machine).
DrawFunction ChooseDraw() {
    const char* setting = std::getenv("VESKER_RWL_WIDE");
    if (WideRasterAvailable() && !(setting && std::strcmp(setting, "0") == 0))
        return DrawTriangleWide;
    return Draw;
}

} // namespace

void DrawTriangle(const Target& target, const Paint& paint, const ScreenVertex& a,
                  const ScreenVertex& b, const ScreenVertex& c) {
    if (!target.pixels || target.clipX0 >= target.clipX1 || target.clipY0 >= target.clipY1) return;
    static const DrawFunction draw = ChooseDraw();
    draw(target, paint, a, b, c);
}

void TriangleRows(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, int clipY0,
                  int clipY1, int* first, int* end) {
    RowsOf(a.y, b.y, c.y, clipY0, clipY1, first, end);
}

} // namespace port::rwl
