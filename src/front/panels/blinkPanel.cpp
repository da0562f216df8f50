/*
 * Makes a panel blink by running two panels in turn, each with its own timer for how long it
 * stays. BlinkPanel owns both, moves and aligns them together and draws only the displayed one.
 * Its own timer is separate and holds the lifetime that decides what Update returns.
 */
#include "front/panels/blinkPanel.h"

#include "platform/display/ddrwpmap.h"

BlinkPanel::BlinkPanel(Panel* shown, int32_t blankMs, int32_t lifetimeMs, int32_t blankRaster) {
    SetTimer(lifetimeMs);
    shownPanel = displayed = shown;
    redraw = 1;
    if (!shown) return;
    int32_t atX = 0, atY = 0;
    shown->GetPos(&atX, &atY);
    const uint32_t key = shown->raster ? shown->raster->GetColorKey() : 0;
    blankPanel = new Panel(atX, atY, blankMs, 0);
    if (!blankRaster) return;
    blankPanel->raster = CreatePanelRaster(shown->GetWidth(), shown->GetHeight(), 0);
    if (blankPanel->raster)
        blankPanel->raster->FillRect(key, 0, 0, blankPanel->raster->width,
                                     blankPanel->raster->height);
}

BlinkPanel::~BlinkPanel() {
    delete shownPanel;
    delete blankPanel;
}

int BlinkPanel::Update(int32_t elapsedMs, int32_t* changed) {
    // Without a shown panel the lifetime does not run either.
    if (!displayed) return 0;
    if (displayed->Update(elapsedMs, nullptr)) {
        // Refilled before the swap, so this panel has its full time again when its next turn
        // comes.
        displayed->timerRemaining = displayed->timerPeriod;
        Panel* other = displayed == shownPanel ? blankPanel : shownPanel;
        if (other) displayed = other;
        redraw = 1;
        if (changed) *changed = 1;
    }
    return Panel::Update(elapsedMs, nullptr);
}

void BlinkPanel::Draw(Pixmap* target) {
    if (displayed) displayed->Draw(target);
}

void BlinkPanel::SetPos(int32_t newX, int32_t newY) {
    if (shownPanel) shownPanel->SetPos(newX, newY);
    if (blankPanel) blankPanel->SetPos(newX, newY);
    Panel::SetPos(newX, newY);
}

void BlinkPanel::SetAlign(int32_t mode) {
    alignment = mode;
    if (shownPanel) shownPanel->SetAlign(mode);
    if (blankPanel) blankPanel->SetAlign(mode);
}

int32_t BlinkPanel::GetWidth() {
    // Taken from the shown panel even during the blank phase, so the size stays steady.
    return shownPanel ? shownPanel->GetWidth() : 0;
}

int32_t BlinkPanel::GetHeight() {
    return shownPanel ? shownPanel->GetHeight() : 0;
}
