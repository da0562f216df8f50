#include "front/panels/infoBox.h"

#include <cstdarg>
#include <cstdio>

// No text-entry panel reads typed keys yet.
void QueueTypedKey(int) {}

// Nothing is rendered yet: the text is kept, and a line break moves the cursor to the next
// line start.
void InfoBox::Printf(const char* format, ...) {
    if (!format) return;
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    text += buffer;
    for (const char* c = buffer; *c; ++c) {
        if (*c != '\n') continue;
        cursorX = lineStartX;
        ++cursorY;
    }
    redraw = 1;
}

void InfoBox::NewLine() {
    text += '\n';
    cursorX = lineStartX;
    ++cursorY;
}
