#include "front/panels/textPanel.h"

#include "platform/core/notBuilt.h"

TextPanel::TextPanel(const FontSpec&, int32_t atX, int32_t atY, int32_t, int32_t, const char*,
                     ...) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "TextPanel");
    x = atX;
    y = atY;
}

void TextPanel::Printf(const char*, ...) {
    redraw = 1;
}

void TextPanel::SetPicture(Pixmap*) {
    redraw = 1;
}

NumberPanel::NumberPanel(int32_t start, int32_t step) : value(start), stepMs(step > 0 ? step : 1) {}

// Counts down by 1 at each run-out of the step; 1 once the number is 0.
int NumberPanel::Update(int32_t elapsed, int32_t) {
    if (elapsed > 0) elapsedMs += elapsed;
    while (value > 0 && elapsedMs >= stepMs) {
        elapsedMs -= stepMs;
        --value;
        redraw = 1;
    }
    return value == 0 ? 1 : 0;
}
