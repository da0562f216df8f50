#include "front/panels/infoBox.h"

// No text-entry panel reads typed keys yet.
void QueueTypedKey(int) {}

// Nothing is rendered yet; the cursor moves to the next line start.
void InfoBox::Printf(const char*, ...) {
    redraw = 1;
}

void InfoBox::NewLine() {
    cursorX = lineStartX;
    ++cursorY;
}
