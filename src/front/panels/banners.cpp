/*
 * Builds the short-lived panels shown over a match and places them on the screen. The countdowns
 * wrap a NumberPanel whose timer drives each step, and they end when the number reaches zero. The
 * blinking messages wrap a TextPanel in a BlinkPanel, then centre it once its size is known. Apart
 * from ScoreMessagePanel, the constructors enter the panel in the transient list and the
 * destructors take it out again.
 */
#include "front/panels/banners.h"

#include "front/panels/messageList.h"
#include "match/announcer.h"
#include "match/matchHud.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/font.h"
#include "platform/sound/song.h"

namespace {

constexpr FontStyle kCountdownFont = {"ylws01m", 0, 0, 0, 0, 0};
constexpr FontStyle kBannerFont = {"blku03l", 0, 0, 0, 0, 0};
constexpr FontStyle kPausedFont = {"blku03l", 0, 0, 255, 255, 255};
constexpr FontStyle kPickupFont = {"ylws01m", 0, 0, 255, 255, 255};
constexpr FontStyle kScoreMessageFont = {"ylws01s", 0, 0, 255, 255, 255};
// One blink lasts 500 + 200 = 700 ms, so a pickup message of 2000 ms appears about three times, at
// 0, 700 and 1400 ms.
constexpr int32_t kShownMs = 500;
constexpr int32_t kBlankMs = 200;
constexpr int32_t kPickupMs = 2000;

TextPanel* MakeShownText(const FontStyle& style, const char* text) {
    return new TextPanel(style, 0, 0, kShownMs, 0, "%s", text ? text : "");
}

// The shown and blank panel and the blink panel itself at the screen's centre.
void CentreOnScreen(BlinkPanel* panel) {
    const int32_t w = panel->shownPanel->GetWidth();
    const int32_t h = panel->shownPanel->GetHeight();
    panel->SetPos(DisplayWidth() / 2 - w / 2, DisplayHeight() / 2 - h / 2);
}

} // namespace

// A display height of 480 gives 395 / 2 = 197, less 72, so 125.
int32_t CountdownY(int32_t displayHeight) {
    return (displayHeight - 85) / 2 - 72;
}

CountdownPanel::CountdownPanel(int32_t seconds, int32_t atX, int32_t atY, int32_t align)
    : Panel(atX, atY, 0, align),
      number(new NumberPanel(kCountdownFont, atX, atY, 1000, align, seconds)) {
    RegisterTransientPanel(this);
}

CountdownPanel::~CountdownPanel() {
    UnregisterTransientPanel(this);
    delete number;
}

// The old rectangle is taken back before the number is redrawn, because the new digits can differ
// in width and move the corner. Only a value of exactly 0 ends the countdown, so it must start at
// 1 or more.
int CountdownPanel::Step() {
    int32_t left = 0, top = 0;
    GetTopLeft(&left, &top);
    RemoveDirtyRect(left, top, GetWidth(), GetHeight());
    --number->value;
    number->Render();
    GetTopLeft(&left, &top);
    AddDirtyRect(left, top, GetWidth(), GetHeight());
    return number->value == 0 ? 1 : 0;
}

int CountdownPanel::Update(int32_t elapsedMs, int32_t*) {
    if (!number->Update(elapsedMs, nullptr)) return 0;
    if (Step()) return 1;
    // The number's timer has run out and has to be refilled by hand, or the next step would not
    // wait its full period.
    number->timerRemaining = number->timerPeriod;
    return 0;
}

void CountdownPanel::Draw(Pixmap* target) {
    number->Draw(target);
}

void CountdownPanel::GetTopLeft(int32_t* outX, int32_t* outY) {
    number->GetTopLeft(outX, outY);
}

int32_t CountdownPanel::GetWidth() {
    return number->GetWidth();
}

int32_t CountdownPanel::GetHeight() {
    return number->GetHeight();
}

// Half the panel time goes to the number, so each number stays 2000 ms; each step is
// announced and the last one starts the match music. The odd millisecond is carried, so the
// numbers step on the same tick at any frame rate.
int MatchCountdown::Update(int32_t elapsedMs, int32_t*) {
    // Two ticks of 17 ms pass on 8 and then (17 + 1) / 2 = 9, so none of the 34 ms is lost.
    const int32_t total = elapsedMs + halfMsCarry;
    halfMsCarry = total % 2;
    if (!number->Update(total / 2, nullptr)) {
        UpdateAnnouncer();
        return 0;
    }
    if (Step()) {
        QueueAnnouncement(kAnnounceCountdown);
        gGameMusic.activeCount = gGameMusic.trackCount;
        gGameMusic.PlayUnlessCurrent();
        return 1;
    }
    // The value has already been lowered, so a countdown from 3 announces offsets 2 and 1 here and
    // offset 0 in the branch above.
    QueueAnnouncement(kAnnounceCountdown + number->value);
    number->timerRemaining = number->timerPeriod;
    return 0;
}

Banner::Banner(const char* shown, int32_t milliseconds)
    : TextPanel(kBannerFont, 0, 0, milliseconds, 0, "%s", shown ? shown : "") {
    int32_t w = 0, h = 0;
    // The size is known only after the base has the text, so the banner starts at 0, 0 and is
    // moved. Without a font both sizes stay 0.
    if (Font* face = GetFont()) face->GetTextSize(text.c_str(), &w, &h);
    SetPos(DisplayWidth() / 2 - w / 2, (DisplayHeight() - 100) / 2 - h / 2 - 96);
    RegisterTransientPanel(this);
}

Banner::~Banner() {
    UnregisterTransientPanel(this);
}

PausedBanner::PausedBanner() : BlinkPanel(MakeShownText(kPausedFont, "PAUSED"), kBlankMs, 0, 0) {
    text = "PAUSED";
    CentreOnScreen(this);
    RegisterTransientPanel(this);
}

PausedBanner::~PausedBanner() {
    UnregisterTransientPanel(this);
}

MessagePanel::MessagePanel(const char* shown)
    : BlinkPanel(MakeShownText(kPickupFont, shown), kBlankMs, kPickupMs, 0) {
    text = static_cast<TextPanel*>(shownPanel)->text;
    CentreOnScreen(this);
    EncodeForDrawing(shownPanel->raster);
    RegisterTransientPanel(this);
}

MessagePanel::~MessagePanel() {
    UnregisterTransientPanel(this);
}

ScoreMessagePanel::ScoreMessagePanel(const char* shown, int32_t milliseconds)
    : BlinkPanel(MakeShownText(kScoreMessageFont, shown), kBlankMs, milliseconds, 0) {
    text = static_cast<TextPanel*>(shownPanel)->text;
    const int32_t w = shownPanel->GetWidth();
    const int32_t centred = DisplayWidth() / 2 - w / 2;
    int32_t atX = centred;
    // With nothing on the right the message may shift to clear the item on the left by 40 pixels.
    // On a 640 display a 500 wide message centres at 70; beside an item 60 wide it moves to 100.
    if (!gAwayScoreItem && !gGateCounterItem) {
        Panel* left = gHomeScoreItem ? static_cast<Panel*>(gHomeScoreItem)
                                     : static_cast<Panel*>(gLapCounterItem);
        const int32_t r = left ? left->GetWidth() : 0;
        if (centred <= r + 40) atX = r + 40;
    }
    SetPos(atX, gScoreMessageTop);
}
