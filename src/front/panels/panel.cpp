/*
 * Gives the panels their common base: a raster placed at a position plus an alignment offset, a
 * font held through a FontRef, and a countdown timer. Derived classes fill the raster and set
 * ready, after which Draw puts it on a target. The offset comes from the raster's size, so code
 * that replaces the raster must call UpdateOffset again. Transient panels also report their screen
 * rectangle and are counted in gPanelCount.
 */
#include "front/panels/panel.h"

#include "front/screens/fontRef.h"
#include "platform/core/devFile.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/font.h"

#include <cstdarg>
#include <cstdio>

int32_t gPanelCount = 0;

namespace {

constexpr FontStyle kDefaultPanelFont = {"ylws01s", 0, 0, 0, 0, 0};

// A font a panel can use: a named system font, or a raster font whose file is there. Without
// a display nothing can be drawn (a raster font could not even load its sheet), and a missing
// raster font leaves the panel's text undrawn rather than ending the program.
bool FontAvailable(const char* name) {
    if (!gDisplay || !name) return false;
    if (FindNamedLogFont(name)) return true;
    char path[kPathBufferSize];
    return DataFileExists(path, "data\\fonts", name, "rsf") != 0;
}

// A null style or an unavailable font gives a FontRef that nothing was loaded into, so users of
// GetFont must check for null.
FontRef* MakeFont(const FontStyle* style) {
    auto* ref = new FontRef;
    if (style && FontAvailable(style->name)) {
        ref->Load(style->name, style->height, style->width);
        if (ref->font) {
            ref->font->SetColor(style->red, style->green, style->blue);
            ref->font->transparent = 1;
            ref->font->SetAlign(0);
        }
    }
    return ref;
}

} // namespace

// A raster that is not null can still be invalid, so callers test its valid flag before drawing.
Pixmap* CreatePanelRaster(int32_t width, int32_t height, int32_t keyed) {
    if (!gDisplay || !PictureSizeFits(width, height)) return nullptr;
    return gDisplay->CreatePixmap(width, height, keyed, nullptr, 0, nullptr);
}

bool OnAcceleratedDisplay() {
    return gDisplay && gDisplay->kind == kDisplayAccelerated;
}

void EncodeForDrawing(Pixmap* raster) {
    if (raster && OnAcceleratedDisplay()) raster->EncodeSprite();
}

void FormatPanelText(char (&buffer)[kPanelTextSize], const char* format, va_list arguments) {
    // Emptied first, so that a null format gives an empty string instead of uninitialised
    // characters.
    buffer[0] = '\0';
    if (format) std::vsnprintf(buffer, sizeof buffer, format, arguments);
}

// The rectangle is computed from the panel as it stands, so position and size must be final before
// this call. UnregisterTransientPanel computes it again and passes the same one only if neither
// has changed.
void RegisterTransientPanel(Panel* panel) {
    int32_t left = 0, top = 0;
    panel->GetTopLeft(&left, &top);
    AddDirtyRect(left, top, panel->GetWidth(), panel->GetHeight());
    ++gPanelCount;
}

// The size is read from the raster, so this must run in the derived destructor, before Panel's own
// deletes the raster.
void UnregisterTransientPanel(Panel* panel) {
    int32_t left = 0, top = 0;
    panel->GetTopLeft(&left, &top);
    RemoveDirtyRect(left, top, panel->GetWidth(), panel->GetHeight());
    --gPanelCount;
}

Panel::Panel() : font(MakeFont(&kDefaultPanelFont)) {}

Panel::Panel(const FontStyle* style, int32_t atX, int32_t atY, int32_t timerMs, int32_t align)
    : font(MakeFont(style)), timerPeriod(timerMs), timerRemaining(timerMs), x(atX), y(atY),
      alignment(align) {}

Panel::Panel(int32_t atX, int32_t atY, int32_t timerMs, int32_t align)
    : timerPeriod(timerMs), timerRemaining(timerMs), x(atX), y(atY), alignment(align) {}

Panel::~Panel() {
    if (font) font->Release();
    delete font;
    delete raster;
}

// A period of 0 means no timer. With a period of 500 and two steps of 300 the remainder goes to
// 200, then to -100, which is set to 0 and returns 1. Later steps return 1 again until SetTimer
// restarts the countdown.
int Panel::Update(int32_t elapsedMs, int32_t*) {
    if (timerPeriod == 0) return 0;
    timerRemaining -= elapsedMs;
    if (timerRemaining > 0) return 0;
    timerRemaining = 0;
    return 1;
}

void Panel::Draw(Pixmap* target) {
    if (!ready || !raster || !visible || !target) return;
    raster->StretchTo(target, x + offsetX, y + offsetY, 0, 0, 0, 0, 0, 0);
}

void Panel::SetPos(int32_t newX, int32_t newY) {
    x = newX;
    y = newY;
    UpdateOffset();
}

void Panel::GetPos(int32_t* outX, int32_t* outY) {
    if (outX) *outX = x;
    if (outY) *outY = y;
}

// The corner where Draw puts the raster; GetPos gives the anchor without the offset.
void Panel::GetTopLeft(int32_t* outX, int32_t* outY) {
    if (outX) *outX = x + offsetX;
    if (outY) *outY = y + offsetY;
}

void Panel::SetAlign(int32_t mode) {
    alignment = mode;
    UpdateOffset();
}

void Panel::SetTimer(int32_t milliseconds) {
    timerPeriod = timerRemaining = milliseconds;
}

void Panel::SetColorKey(uint32_t key) {
    if (raster) raster->SetColorKey(key);
}

// When the new font is unavailable the loaded one stays, but it still takes the new colour.
void Panel::SetFont(const FontStyle* style) {
    if (!font || !style) return;
    if (FontAvailable(style->name)) font->Load(style->name, style->height, style->width);
    if (font->font) font->font->SetColor(style->red, style->green, style->blue);
    SetColorKey(font->font ? font->font->GetColorKey() : 0);
}

int32_t Panel::GetWidth() {
    return raster ? raster->width : 0;
}

int32_t Panel::GetHeight() {
    return raster ? raster->height : 0;
}

// Mode 0 anchors the top left corner, 1 the centre and 2 the top right corner. A 101 by 20 raster
// in mode 1 gets the offset -50, -10, as the division drops the half. Other modes keep the last
// offset.
void Panel::UpdateOffset() {
    if (!raster) return;
    switch (alignment) {
    case 0:
        offsetX = offsetY = 0;
        break;
    case 1:
        offsetX = -(raster->width / 2);
        offsetY = -(raster->height / 2);
        break;
    case 2:
        offsetX = -raster->width;
        offsetY = 0;
        break;
    default:
        break;
    }
}

Font* Panel::GetFont() const {
    return font ? font->font : nullptr;
}

void ResetPanelCount() {
    gPanelCount = 0;
}

int32_t GetPanelCount() {
    return gPanelCount;
}
