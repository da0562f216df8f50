/*
 * Draws one integer as decimal text into a raster of exactly the text's size, once from the
 * constructor and again whenever Render is called after value has changed.
 */
#include "front/panels/numberPanel.h"

#include "platform/display/ddrwpmap.h"
#include "platform/display/font.h"

#include <cstdio>

NumberPanel::NumberPanel(const FontStyle& style, int32_t atX, int32_t atY, int32_t timerMs,
                         int32_t align, int32_t shown)
    : Panel(&style, atX, atY, timerMs, align), value(shown) {
    Render();
}

void NumberPanel::Render() {
    // Every early return below leaves ready at 0, so Panel::Draw skips a raster that was not
    // filled.
    ready = 0;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    Font* face = GetFont();
    int32_t w = 0, h = 0;
    if (face) face->GetTextSize(digits, &w, &h);
    // Going from 9 to 10 widens the text, which needs a new raster and, as alignment depends on
    // the size, a new offset.
    if (!raster || raster->width != w || raster->height != h) {
        delete raster;
        raster = CreatePanelRaster(w, h, 1);
        if (!raster) return;
        raster->SetColorKey(face ? face->GetColorKey() : 0);
        if (!raster->valid) return;
        UpdateOffset();
    }
    raster->FillRect(raster->GetColorKey(), 0, 0, raster->width, raster->height);
    if (face) face->DrawText(raster, 0, 0, digits);
    EncodeForDrawing(raster);
    ready = 1;
}
