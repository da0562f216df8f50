/*
 * Supplies the fallback behaviour of the display interface and keeps the program's list of dirty
 * rectangles. The fallbacks return null or zero, or work on the plain palette and cursor fields.
 * The list functions share one static record: adding or removing a rectangle refreshes the
 * bounding union, and a removal also saves the area to erase until it is taken.
 */
#include "platform/display/displayDevice.h"

#include "platform/shell/main.h"

#include <cstring>

DisplayDevice* gDisplay = nullptr;

// --- what a display that does not override an operation does ------------------------------

void DisplayDevice::SetPalette(DisplayPalette* palette) {
    currentPalette = palette;
}

DisplayPalette* DisplayDevice::CreatePalette(int, int, const void*, const uint8_t*) {
    return nullptr;
}

DisplayPalette* DisplayDevice::LoadPalette(const char*) {
    return nullptr;
}

int DisplayDevice::GetScreenRect(int32_t*, int32_t*, int32_t*, int32_t*) {
    return 0;
}

Pixmap* DisplayDevice::LoadPixmap(const char*, int, int) {
    return nullptr;
}

Pixmap* DisplayDevice::CreatePixmap(int, int, int, const uint8_t*, int, const uint8_t*) {
    return nullptr;
}

uint32_t DisplayDevice::MakeColor(int, int, int) {
    return 0;
}

int DisplayDevice::NearestPaletteIndex(int, int, int) {
    return 0;
}

void DisplayDevice::GetCursorPos(int32_t* x, int32_t* y) {
    if (x) *x = cursorX;
    if (y) *y = cursorY;
}

void DisplayDevice::SetCursorPos(int32_t x, int32_t y) {
    cursorX = x;
    cursorY = y;
}

// Answers yes for every rectangle, so a caller treats the cursor as in the way unless a display
// can tell better.
int DisplayDevice::CursorOverlaps(int, int, int, int) {
    return 1;
}

void DisplayDevice::ShowMessage(const char*, ...) {}

int ChooseIconResource(int width, int height) {
    if (width == 32 && height == 32) return 116;
    if (width == 16 && height == 16) return 119;
    return 120;
}

// --- the dirty-rectangle list ------------------------------------------------------------------

namespace {

struct DirtyList {
    int count = 0;
    ScreenRect rects[kMaxDirtyRects] = {};
    ScreenRect unionRect = {};
    ScreenRect eraseRect = {};
    const ScreenRect* pendingErase = nullptr;
};

DirtyList gDirty;

} // namespace

// Works with inclusive edges: x 0 width 10 and x 20 width 10 end at 9 and 29, giving width 29 - 0
// + 1 = 30. An empty list leaves the old union, so callers reset it themselves.
void RecomputeDirtyUnion() {
    if (gDirty.count == 0) return;
    ScreenRect u = gDirty.rects[0];
    int right = u.x + u.width - 1, bottom = u.y + u.height - 1;
    for (int i = 1; i < gDirty.count; ++i) {
        const ScreenRect& r = gDirty.rects[i];
        if (r.x < u.x) u.x = r.x;
        if (r.y < u.y) u.y = r.y;
        if (r.x + r.width - 1 > right) right = r.x + r.width - 1;
        if (r.y + r.height - 1 > bottom) bottom = r.y + r.height - 1;
    }
    u.width = right - u.x + 1;
    u.height = bottom - u.y + 1;
    gDirty.unionRect = u;
}

void AddDirtyRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (gDirty.count >= kMaxDirtyRects) {
        ReportError(0, "Internal error",
                    "Dirty rectangle overflow.  This should not be able to happen!!");
        return;
    }
    gDirty.rects[gDirty.count++] = ScreenRect{x, y, width, height};
    RecomputeDirtyUnion();
}

void RemoveDirtyRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    for (int i = 0; i < gDirty.count; ++i) {
        const ScreenRect& r = gDirty.rects[i];
        if (r.x != x || r.y != y || r.width != width || r.height != height) continue;
        // Saved before the union shrinks, so it still covers the removed rectangle. Later removals
        // keep this first snapshot until it is taken.
        if (!gDirty.pendingErase) {
            gDirty.eraseRect = gDirty.unionRect;
            gDirty.pendingErase = &gDirty.eraseRect;
        }
        for (int k = i; k + 1 < gDirty.count; ++k) gDirty.rects[k] = gDirty.rects[k + 1];
        --gDirty.count;
        if (gDirty.count == 0)
            gDirty.unionRect = ScreenRect{};
        else
            RecomputeDirtyUnion();
        return;
    }
}

// A pending erase rectangle survives this call.
void ClearDirtyRects() {
    gDirty.count = 0;
    gDirty.unionRect = ScreenRect{};
}

ScreenRect GetDirtyUnion() {
    return gDirty.unionRect;
}

int DirtyRectCount() {
    return gDirty.count;
}

// The pointer aims into the shared record, so use it before the next removal, which may overwrite
// the rectangle.
const ScreenRect* TakeDirtyEraseRect() {
    const ScreenRect* r = gDirty.pendingErase;
    gDirty.pendingErase = nullptr;
    return r;
}
