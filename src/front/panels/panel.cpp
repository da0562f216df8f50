// The panels folder holds what is drawn over the view: panels, text and info boxes, the HUD,
// the message list, countdowns, banners, rules, result and high-score boxes.
#include "front/panels/panel.h"

#include "platform/core/notBuilt.h"

namespace {
int32_t gTransientPanels = 0;
} // namespace

Panel::~Panel() = default;

int Panel::Update(int32_t elapsedMs, int32_t) {
    if (timeLeftMs < 0) return 0;
    timeLeftMs = elapsedMs >= timeLeftMs ? 0 : timeLeftMs - elapsedMs;
    return timeLeftMs == 0 ? 1 : 0;
}

void Panel::Draw(Pixmap*) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "Panel::Draw");
}

void Panel::SetPos(int32_t newX, int32_t newY) {
    x = newX;
    y = newY;
    redraw = 1;
}

void Panel::GetPos(int32_t* outX, int32_t* outY) {
    *outX = x;
    *outY = y;
}

void Panel::GetTopLeft(int32_t* outX, int32_t* outY) {
    GetPos(outX, outY);
}

void Panel::SetAlign(int32_t newAlignment) {
    alignment = newAlignment;
}

void Panel::SetTimer(int32_t milliseconds) {
    timeLeftMs = milliseconds < 0 ? 0 : milliseconds;
}

void Panel::SetColorKey(uint32_t) {}

void Panel::SetFont(const char*) {}

int32_t Panel::GetWidth() {
    return 0;
}

int32_t Panel::GetHeight() {
    return 0;
}

void ResetPanelCount() {
    gTransientPanels = 0;
}

int32_t GetPanelCount() {
    return gTransientPanels;
}
