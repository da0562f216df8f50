#include "front/panels/banners.h"

#include "platform/core/notBuilt.h"

namespace {
int32_t gScoreMessageTop = 0;
} // namespace

CountdownPanel::CountdownPanel(int32_t seconds, int32_t atX, int32_t atY, int32_t align)
    : number(new NumberPanel(seconds, 1000)) {
    x = atX;
    y = atY;
    alignment = align;
}

CountdownPanel::~CountdownPanel() {
    delete number;
}

Banner::Banner(const char* shown, int32_t milliseconds)
    : TextPanel(FontSpec{"blku03l"}, 0, 0, 0, 0, "%s", shown ? shown : "") {
    SetTimer(milliseconds);
}

PausedBanner::PausedBanner() {
    text = "PAUSED";
}

// A pickup message stays 2000 ms.
MessagePanel::MessagePanel(const char* shown) {
    text = shown ? shown : "";
    SetTimer(2000);
}

ScoreMessagePanel::ScoreMessagePanel(const char* shown, int32_t milliseconds) {
    text = shown ? shown : "";
    SetTimer(milliseconds);
}

void SetScoreMessageTop(int32_t top) {
    gScoreMessageTop = top;
}
