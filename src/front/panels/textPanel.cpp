#include "front/panels/textPanel.h"

#include "platform/core/notBuilt.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Texts are formatted into 100 characters, as the panels do.
std::string FormatText(const char* format, va_list arguments) {
    char buffer[100];
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    return buffer;
}

} // namespace

TextPanel::TextPanel(const FontSpec&, int32_t atX, int32_t atY, int32_t, int32_t,
                     const char* format, ...) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "TextPanel");
    x = atX;
    y = atY;
    if (format) {
        va_list arguments;
        va_start(arguments, format);
        text = FormatText(format, arguments);
        va_end(arguments);
    }
}

void TextPanel::Printf(const char* format, ...) {
    if (!format) return;
    va_list arguments;
    va_start(arguments, format);
    text = FormatText(format, arguments);
    va_end(arguments);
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
