/*
 * Keeps the message panels and decides where they are painted, according to how they lie against
 * the view rectangle. Layout sorts them into inside, overlapping and outside, and its result tells
 * whether any touches the view. On an unaccelerated display Draw paints overlapping panels into
 * the view's target, while changed panels go straight to the front raster. The list owns its
 * panels and deletes them on removal.
 */
#include "front/panels/messageList.h"

#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"

int32_t gMessagesOverView = 0;
int32_t gScoreMessageTop = 8;

namespace {
MessageList gMessageListObject;
} // namespace

MessageList* gMessageList = &gMessageListObject;

MessageList::~MessageList() {
    Clear();
}

// Takes ownership of the panel. Until a view width is set there is nothing to lay out against, and
// the result is 0.
int MessageList::Add(Panel* panel) {
    if (!panel) return gMessagesOverView;
    records.push_back(Record{panel, 0, 1});
    gMessagesOverView = viewWidth != 0 ? Layout() : 0;
    return gMessagesOverView;
}

int MessageList::Remove(Panel* panel) {
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (it->panel != panel) continue;
        // Wiping comes before the delete because Erase asks the panel for its position and size.
        if (!it->inside) Erase(*it);
        delete it->panel;
        records.erase(it);
        break;
    }
    gMessagesOverView = viewWidth != 0 ? Layout() : 0;
    return gMessagesOverView;
}

void MessageList::Clear() {
    std::vector<Record> dropped;
    // The list is emptied first, so it holds no dying panels while their destructors run.
    dropped.swap(records);
    for (Record& record : dropped) delete record.panel;
}

int MessageList::SetViewRect(int32_t atX, int32_t atY, int32_t width, int32_t height) {
    viewX = atX;
    viewY = atY;
    viewWidth = width;
    viewHeight = height;
    return viewWidth != 0 ? Layout() : 0;
}

int MessageList::Layout() {
    int any = 0;
    // The edges are inclusive: a view at 0 with width 640 ends at 639, and a panel at 600 with
    // width 40 is still inside.
    const int32_t right = viewX + viewWidth - 1;
    const int32_t bottom = viewY + viewHeight - 1;
    for (Record& record : records) {
        int32_t px = 0, py = 0;
        record.panel->GetPos(&px, &py);
        const int32_t w = record.panel->GetWidth();
        const int32_t h = record.panel->GetHeight();
        record.inside = 0;
        if (px >= viewX && px + w - 1 <= right && py >= viewY && py + h - 1 <= bottom) {
            record.inside = 1;
            record.overlaps = 1;
        } else {
            // The comparisons are strict, so sharing just an edge row or column does not count as
            // overlapping.
            record.overlaps =
                px + w - 1 > viewX && px < right && py + h - 1 > viewY && bottom > py ? 1 : 0;
        }
        if (record.overlaps) any = 1;
    }
    return any;
}

void MessageList::Erase(const Record& record) {
    if (record.inside || !gDisplay) return;
    Pixmap* front = gDisplay->GetFrontRaster();
    if (!front) return;
    int32_t px = 0, py = 0;
    record.panel->GetPos(&px, &py);
    const int32_t w = record.panel->GetWidth();
    int32_t h = record.panel->GetHeight();
    if (record.overlaps) {
        if (py >= viewY) return;
        // The view repaints its own area, so just the strip above it is wiped: a panel at row 8
        // with the view at 20 loses 12 rows.
        h = viewY - py;
    }
    if (w > 0 && h > 0) front->FillRect(fillColour, px, py, w, h);
}

// Reads the redraw flags that Draw clears, so it has to run before Draw.
void MessageList::EraseOutsideView(Pixmap*, int32_t force) {
    for (const Record& record : records)
        if (!record.inside && (record.panel->redraw || force)) Erase(record);
}

void MessageList::Draw(Pixmap* target, int32_t force) {
    const bool accelerated = gDisplay && gDisplay->kind == kDisplayAccelerated;
    Pixmap* front = gDisplay ? gDisplay->GetFrontRaster() : nullptr;
    for (const Record& record : records) {
        if (accelerated) {
            record.panel->Draw(target);
            continue;
        }
        const int32_t changed = record.panel->redraw;
        // The flag is saved and cleared before drawing. An overlapping panel goes into the target
        // on each call, changed or not.
        record.panel->redraw = 0;
        if ((changed || force) && front) record.panel->Draw(front);
        if (record.overlaps) record.panel->Draw(target);
    }
}

void SetScoreMessageTop(int32_t top) {
    gScoreMessageTop = top;
}
