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

// The start countdown runs one number per 2000 ms; the announcer's samples and the match
// music come with the real countdown.
int MatchCountdown::Update(int32_t elapsedMs, int32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "MatchCountdown::Update");
    return number->Update(elapsedMs / 2, 0);
}

Banner::Banner(const char* text, int32_t milliseconds)
    : TextPanel(FontSpec{"blku03l"}, 0, 0, 0, 0, text) {
    SetTimer(milliseconds);
}

PausedBanner::PausedBanner() = default;

MessagePanel::MessagePanel(const char*) {}

ScoreMessagePanel::ScoreMessagePanel(const char*, int32_t milliseconds) {
    SetTimer(milliseconds);
}

void SetScoreMessageTop(int32_t top) {
    gScoreMessageTop = top;
}
