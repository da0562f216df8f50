/*
 * Turns printf-style text, with an optional picture on its left, into a raster that fits both. The
 * constructor and Printf share one path: the text is formatted into a bounded buffer, stored in
 * the panel and drawn by Render. Render works from the stored text, picture and font, so
 * SetPicture can repeat it without formatting again.
 */
#include "front/panels/textPanel.h"

#include "platform/display/ddrwpmap.h"
#include "platform/display/font.h"

#include <algorithm>
#include <cstdarg>

namespace {

// The formatted text (cut at 99 characters) becomes the panel's text, drawn again.
void SetFormattedText(TextPanel& panel, const char* format, va_list arguments) {
    char buffer[kPanelTextSize];
    FormatPanelText(buffer, format, arguments);
    panel.text = buffer;
    panel.hasText = 1;
    panel.Render();
}

} // namespace

TextPanel::TextPanel(const FontStyle& style, int32_t atX, int32_t atY, int32_t timerMs,
                     int32_t align, const char* format, ...)
    : Panel(&style, atX, atY, timerMs, align) {
    if (!format) return;
    va_list arguments;
    va_start(arguments, format);
    SetFormattedText(*this, format, arguments);
    va_end(arguments);
}

void TextPanel::Printf(const char* format, ...) {
    if (!format) return;
    va_list arguments;
    va_start(arguments, format);
    SetFormattedText(*this, format, arguments);
    va_end(arguments);
}

// The pointer is kept and read at each Render, so the picture must stay alive as long as the panel
// may be rendered.
void TextPanel::SetPicture(Pixmap* newPicture) {
    picture = newPicture;
    if (hasText) Render();
}

void TextPanel::Render() {
    ready = 0;
    Font* face = GetFont();
    int32_t w = 0, h = 0;
    if (face) face->GetTextSize(text.c_str(), &w, &h);
    delete raster;
    raster = nullptr;
    int32_t textX = 0;
    // Widths add up and the larger height wins: a 40 by 20 text beside a 16 by 24 picture gives 56
    // by 24, with the text at x 16.
    if (picture) {
        textX = picture->width;
        w += picture->width;
        h = std::max(h, picture->height);
    }
    raster = CreatePanelRaster(w, h, 1);
    if (!raster) return;
    // A raster has one colour key, so a keyed picture's key takes precedence over the font's.
    const uint32_t key =
        picture && picture->keyed ? picture->GetColorKey() : (face ? face->GetColorKey() : 0);
    raster->SetColorKey(key);
    if (!raster->valid) return;
    UpdateOffset();
    raster->FillRect(raster->GetColorKey(), 0, 0, raster->width, raster->height);
    if (picture) picture->CopyTo(raster, 0, 0, 0, 0, picture->width, picture->height);
    if (face) face->DrawText(raster, textX, 0, text.c_str());
    ready = 1;
    EncodeForDrawing(raster);
}
