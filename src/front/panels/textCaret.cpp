/*
 * Blinks a solid bar by refilling its raster with the bar colour or the colour key each time the
 * panel timer runs out, where ShowOn and ShowOff each restart the timer with the length of the
 * phase they begin.
 */
#include "front/panels/textCaret.h"

#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"

// A timer of 0 does not run, so blinking starts with the first ShowOn that finds a raster.
TextCaret::TextCaret() : Panel(0, 0, 0, 0) {}

int TextCaret::Update(int32_t elapsedMs, int32_t*) {
    if (!Panel::Update(elapsedMs, nullptr)) return 0;
    if (raster) {
        if (on)
            ShowOff();
        else
            ShowOn();
    }
    return 1;
}

void TextCaret::ShowOn() {
    if (!raster) return;
    const uint32_t colour = gDisplay ? gDisplay->MakeColor(red, green, blue) : 0;
    raster->FillRect(colour, 0, 0, raster->width, raster->height);
    on = 1;
    SetTimer(onTime);
}

void TextCaret::ShowOff() {
    if (!raster) return;
    raster->FillRect(raster->GetColorKey(), 0, 0, raster->width, raster->height);
    on = 0;
    SetTimer(offTime);
}

void TextCaret::Rebuild() {
    if (width == 0 || height == 0) return;
    delete raster;
    raster = CreatePanelRaster(width, height, keyed);
    if (raster && raster->valid) ShowOn();
}
