/*
 * Keeps a small ring of typed keys and draws text boxes that can hold other panels. A box prints
 * into its own raster, where the background picture and child panels also go, and Panel::Draw then
 * handles the finished raster. Printf and NewLine both end in PrintText, which moves the cursor
 * that also places new children. A box whose raster could not be made stays not ready: it still
 * collects text but draws nothing.
 */
#include "front/panels/infoBox.h"

#include "platform/display/ddrwpmap.h"
#include "platform/display/font.h"

#include <cstdarg>
#include <cstring>

TypedKeyRing gTypedKeys = {};

// A full ring drops its oldest code. With head 0 and four codes, a fifth moves head to 1 and count
// to 3, and is stored at (1 + 3) % 4 = 0, over the dropped one.
void QueueTypedKey(int code) {
    if (gTypedKeys.count == kTypedKeyCount) {
        gTypedKeys.head = (gTypedKeys.head + 1) % kTypedKeyCount;
        gTypedKeys.count = kTypedKeyCount - 1;
    }
    gTypedKeys.codes[(gTypedKeys.head + gTypedKeys.count) % kTypedKeyCount] = code;
    ++gTypedKeys.count;
}

// On an empty ring the caller's code is left untouched.
int TakeTypedKey(int32_t* code) {
    if (gTypedKeys.count == 0) return 0;
    *code = gTypedKeys.codes[gTypedKeys.head];
    gTypedKeys.head = (gTypedKeys.head + 1) % kTypedKeyCount;
    --gTypedKeys.count;
    return 1;
}

void ClearTypedKeys() {
    gTypedKeys.head = 0;
    gTypedKeys.count = 0;
}

ChildNode::~ChildNode() {
    delete panel;
    // The chain is deleted iteratively so a long one cannot exhaust the stack.
    ChildNode* rest = next;
    while (rest) {
        ChildNode* after = rest->next;
        // The link is cut before the delete; otherwise the node's own destructor would free the
        // nodes this loop still has to visit.
        rest->next = nullptr;
        delete rest;
        rest = after;
    }
}

// The box takes ownership of the picture, whose size replaces the given width and height. Ready
// becomes 1 once the raster proves valid.
InfoBox::InfoBox(Pixmap* picture, int32_t atX, int32_t atY, int32_t width, int32_t height,
                 int32_t timerMs, int32_t align, int32_t keyed)
    : background(picture) {
    ready = 0;
    x = atX;
    y = atY;
    SetTimer(timerMs);
    alignment = align;
    if (background) {
        width = background->width;
        height = background->height;
        if (!background->valid) return;
        // The top left pixel supplies the picture's transparent colour.
        if (background->keyed) background->SetColorKey(background->GetPixel(0, 0));
    }
    raster = CreatePanelRaster(width, height, keyed);
    if (!raster) return;
    Font* face = GetFont();
    // The font's key colour becomes the raster's empty colour, used by the fill here and in Clear.
    raster->SetColorKey(face ? face->GetColorKey() : 0);
    if (!raster->valid) return;
    ready = 1;
    raster->FillRect(raster->GetColorKey(), 0, 0, raster->width, raster->height);
    if (background) background->CopyTo(raster, 0, 0, 0, 0, background->width, background->height);
}

InfoBox::~InfoBox() {
    delete children;
    delete background;
}

// Children are all updated, even after one reports a change, so their timers keep running. A
// change marks the raster for encoding in the next Draw.
int InfoBox::Update(int32_t elapsedMs, int32_t* changed) {
    for (ChildNode* node = children; node; node = node->next) {
        int32_t childChanged = 0;
        if (node->panel->Update(elapsedMs, &childChanged) || childChanged) {
            boxRedraw = 1;
            if (changed) *changed = 1;
        }
    }
    return Panel::Update(elapsedMs, nullptr);
}

void InfoBox::Draw(Pixmap* target) {
    if (!ready) return;
    for (ChildNode* node = children; node; node = node->next) node->panel->Draw(raster);
    if (boxRedraw) {
        boxRedraw = 0;
        EncodeForDrawing(raster);
    }
    Panel::Draw(target);
}

void InfoBox::SetAlign(int32_t mode) {
    alignment = mode;
}

void InfoBox::Printf(const char* format, ...) {
    if (!format) return;
    char buffer[kPanelTextSize];
    va_list arguments;
    va_start(arguments, format);
    FormatPanelText(buffer, format, arguments);
    va_end(arguments);
    PrintText(buffer);
}

void InfoBox::NewLine() {
    PrintText("\n");
}

// The text is recorded even when the box cannot draw. A trailing newline alone ends the line, and
// a string too long for the buffer is cut, losing that newline.
void InfoBox::PrintText(const char* formatted) {
    text += formatted;
    if (!ready) return;
    char line[kPanelTextSize];
    std::strncpy(line, formatted, sizeof line - 1);
    line[sizeof line - 1] = '\0';
    size_t length = std::strlen(line);
    const bool endsLine = length > 0 && line[length - 1] == '\n';
    if (endsLine) line[--length] = '\0';
    Font* face = GetFont();
    int32_t w = 0, h = 0;
    if (face) face->GetTextSize(line, &w, &h);
    const int32_t rw = raster->width;
    switch (alignment) {
    case 0:
        if (face) face->DrawText(raster, cursorX, cursorY, line);
        if (endsLine) {
            // An empty line has no text to measure, so it moves down by the font's height.
            cursorY += length == 0 ? (face ? face->GetHeight() : 0) : h;
            cursorX = lineStartX;
        } else {
            cursorX += w;
        }
        break;
    case 1:
    case 2:
        // Text 50 wide in a raster 200 wide starts at 75 when centred and at 150 when
        // right-aligned. cursorX plays no part here.
        if (face) face->DrawText(raster, alignment == 1 ? rw / 2 - w / 2 : rw - w, cursorY, line);
        if (endsLine) cursorY += h;
        break;
    default:
        break;
    }
}

// Repaints the raster but leaves the cursor where it was, so later text continues from there.
void InfoBox::Clear() {
    if (!ready) return;
    raster->FillRect(raster->GetColorKey(), 0, 0, raster->width, raster->height);
    if (background) background->CopyTo(raster, 0, 0, 0, 0, background->width, background->height);
}

// The child is placed at the cursor, which does not move, and belongs to the box from then on. If
// the box is not ready, the caller keeps it.
void InfoBox::AddChild(Panel* child) {
    if (!ready || !child) return;
    child->SetPos(cursorX, cursorY);
    auto* node = new ChildNode(child);
    ChildNode** end = &children;
    while (*end) end = &(*end)->next;
    *end = node;
}

// Deletes the panel as well as its node, so the caller's pointer is dead afterwards.
void InfoBox::RemoveChild(Panel* child) {
    if (!ready || !child) return;
    for (ChildNode** link = &children; *link; link = &(*link)->next) {
        if ((*link)->panel != child) continue;
        ChildNode* node = *link;
        *link = node->next;
        // Without this the node's destructor would delete the children after it too.
        node->next = nullptr;
        delete node;
        return;
    }
}
