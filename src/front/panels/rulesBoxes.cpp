#include "front/panels/rulesBoxes.h"

#include "front/panels/blinkPanel.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/font.h"
#include "platform/frontServices.h"
#include "platform/network/netSession.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr FontStyle kTitleFont = {"ylws02m", 0, 0, 0, 0, 0};
constexpr FontStyle kBodyFont = {"ylws01s", 0, 0, 0, 0, 0};
constexpr int32_t kBodyTop = 75;
constexpr int32_t kMargin = 30;
constexpr int32_t kRulesMs = 5000;
constexpr int32_t kEndBoxMs = 15000;
constexpr int32_t kBackgroundKind = 3;

bool SinglePlay() {
    return gNetworkPlay == 0;
}

// "mm:ss" of a time.
void FormatMinutes(char (&buffer)[kPanelTextSize], int32_t ticks) {
    const ClockParts t = SplitMatchTime(ticks);
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", t.minutes, t.seconds);
}

// The blank phase of a blinking value puts back what the box shows under the value (its
// background picture and any text there), so that between blinks the box stays whole instead
// of turning see-through where the value stands. Without a raster of its own the blank keeps
// the one it was built with.
void BlankWithBoxPicture(InfoBox* box, BlinkPanel* blink) {
    Panel* blank = blink->blankPanel;
    Pixmap* picture = box->raster;
    if (!blank || !blank->raster || !picture) return;
    const int32_t w = blank->raster->width, h = blank->raster->height;
    Pixmap* under = CreatePanelRaster(w, h, 0);
    if (!under) return;
    if (!under->valid) {
        delete under;
        return;
    }
    // Outside the box (a value wider than the box) the blank is the box's clear colour.
    under->FillRect(picture->GetColorKey(), 0, 0, w, h);
    const int32_t copyW = std::min(w, picture->width - blank->x);
    const int32_t copyH = std::min(h, picture->height - blank->y);
    if (copyW > 0 && copyH > 0 && blank->x >= 0 && blank->y >= 0)
        picture->CopyTo(under, 0, 0, blank->x, blank->y, copyW, copyH);
    delete blank->raster;
    blank->raster = under;
}

// A blinking value at the box's text cursor (which does not move), blinking over the box's
// own picture. The box must not have drawn its children yet.
void AddBlinkingText(InfoBox* box, const char* shown, int32_t blankMs) {
    auto* value = new TextPanel(kBodyFont, 0, 0, 1000, 0, "%s", shown);
    auto* blink = new BlinkPanel(value, blankMs, 0);
    if (!box->ready) {
        delete blink;
        return;
    }
    box->AddChild(blink);
    BlankWithBoxPicture(box, blink);
}

void SetFontColor(Panel* box, uint8_t red, uint8_t green, uint8_t blue) {
    if (Font* face = box->GetFont()) face->SetColor(red, green, blue);
}

} // namespace

ClockParts SplitMatchTime(int32_t ticks) {
    return ClockParts{ticks / 3600, (ticks % 3600) / 60, (ticks % 60) * 100 / 60};
}

Pixmap* LoadInfoBackground() {
    if (!gDisplay) return nullptr;
    return gDisplay->LoadPixmap(GetFrontEndFilePath(kBackgroundKind, "infobg"), 1, 1);
}

// --- titled boxes

TitledBox::TitledBox(const char* title, int32_t milliseconds)
    : InfoBox(LoadInfoBackground(), 0, 0, 0, 0, milliseconds, 0, 1) {
    const int32_t w = GetWidth(), h = GetHeight();
    SetPos(DisplayWidth() / 2 - w / 2, (DisplayHeight() - 100) / 2 - h / 2);
    SetFont(&kTitleFont);
    SetAlign(1);
    cursorX = lineStartX = kMargin;
    cursorY = 15;
    Printf("%s", title ? title : "");
    SetAlign(0);
    SetFont(&kBodyFont);
    cursorX = lineStartX = kMargin;
    cursorY = kBodyTop;
    RegisterTransientPanel(this);
}

TitledBox::~TitledBox() {
    UnregisterTransientPanel(this);
}

void TitledBox::StartValues(int32_t columnX) {
    cursorX = lineStartX = columnX;
    cursorY = kBodyTop;
}

void TitledBox::Finish() {
    EncodeForDrawing(raster);
}

RaceRulesBox::RaceRulesBox(int32_t gatesPerLap, int32_t laps, int32_t qualifying)
    : TitledBox("Rocket Racing", kRulesMs) {
    Printf("Number Of Laps\n");
    Printf("Gates Per Lap\n");
    if (SinglePlay()) Printf("Qualifying Time\n");
    StartValues(240);
    Printf("%d\n", laps);
    Printf("%d\n", gatesPerLap);
    if (SinglePlay()) {
        char time[kPanelTextSize];
        FormatMinutes(time, qualifying);
        AddBlinkingText(this, time, 500);
    }
    Finish();
}

BallRulesBox::BallRulesBox(int32_t timeLimit, int32_t pointSpread, int32_t pointsToWin)
    : TitledBox("Rocket Ball", kRulesMs) {
    if (SinglePlay()) {
        Printf("Points To Win\n");
        if (pointSpread != 0) Printf("Point Spread\n");
    }
    Printf("Time Limit\n");
    if (!SinglePlay() && gTeamPlay) Printf("Score in YELLOW goals\n");
    StartValues(240);
    SetFontColor(this, 224, 224, 224);
    if (SinglePlay()) {
        Printf("%d\n", pointsToWin);
        if (pointSpread != 0) Printf("%d\n", pointSpread);
    }
    char time[kPanelTextSize];
    FormatMinutes(time, timeLimit);
    AddBlinkingText(this, time, 500);
    Finish();
}

WarRulesBox::WarRulesBox(int32_t timeShown, int32_t pointsToWin)
    : TitledBox("Rocket War", kRulesMs) {
    if (pointsToWin != 0 && SinglePlay()) Printf("Points To Win\n");
    Printf("Time Limit\n");
    Printf("\n");
    StartValues(220);
    if (pointsToWin != 0 && SinglePlay()) Printf("%d\n", pointsToWin);
    char time[kPanelTextSize];
    FormatMinutes(time, timeShown);
    AddBlinkingText(this, time, 500);
    Printf("\n");
    Printf("\n");
    SetAlign(1);
    SetFontColor(this, 255, 0, 0);
    Printf("KICK BUTT!!!");
    Finish();
}

// The ball end boxes: the labels, then the blinking goals made beside the first one.
void TitledBox::PrintBallEnd(int32_t columnX, int32_t goals, int32_t pointSpread,
                             int32_t pointsToWin, int32_t withSpread) {
    const bool spread = withSpread && pointSpread != 0;
    Printf("Goals Made\n");
    Printf("Goals To Win\n");
    if (spread) Printf("Point Spread\n");
    StartValues(columnX);
    SetFontColor(this, 224, 224, 224);
    char made[kPanelTextSize];
    std::snprintf(made, sizeof made, "%d", goals);
    AddBlinkingText(this, made, 200);
    Printf("\n");
    Printf("%d\n", pointsToWin);
    if (spread) Printf("%d\n", pointSpread);
    Finish();
}

BallTryAgainBox::BallTryAgainBox(int32_t goals, int32_t pointSpread, int32_t pointsToWin)
    : TitledBox("Try Again", kEndBoxMs) {
    PrintBallEnd(245, goals, pointSpread, pointsToWin, 1);
}

BallLoseBox::BallLoseBox(int32_t goals, int32_t pointSpread, int32_t pointsToWin)
    : TitledBox("You Lose", kEndBoxMs) {
    PrintBallEnd(245, goals, pointSpread, pointsToWin, 1);
}

BallAdvanceBox::BallAdvanceBox(int32_t goals, int32_t pointsToWin)
    : TitledBox("You Advance!", kEndBoxMs) {
    PrintBallEnd(220, goals, 0, pointsToWin, 0);
}

// --- the results table's box

ResultsBox::ResultsBox(int32_t width, int32_t height, int32_t milliseconds)
    : InfoBox(nullptr, 0, 0, width, height, milliseconds, 0, 1) {
    SetPos(DisplayWidth() / 2 - width / 2, (DisplayHeight() - 100) / 2 - height / 2);
    SetFont(&kBodyFont);
    cursorX = cursorY = lineStartX = 0;
    RegisterTransientPanel(this);
}

ResultsBox::~ResultsBox() {
    UnregisterTransientPanel(this);
}

// --- the race result box

RaceResultBox::RaceResultBox(int32_t qualifying)
    : InfoBox(LoadInfoBackground(), 0, 0, 0, 0, 0, 0, 1), qualifyingTime(qualifying) {
    SetPos(DisplayWidth() / 2 - GetWidth() / 2, DisplayHeight() / 2 - GetHeight() / 2);
    SetAlign(1);
    SetFont(&kTitleFont);
    cursorX = lineStartX = kMargin;
    cursorY = 15;
    visible = 0;
}

RaceResultBox::~RaceResultBox() {
    if (registered) UnregisterTransientPanel(this);
}

void RaceResultBox::Draw(Pixmap* target) {
    if (!visible || !raster) return;
    for (ChildNode* node = children; node; node = node->next) node->panel->Draw(raster);
    if (boxRedraw) {
        boxRedraw = 0;
        EncodeForDrawing(raster);
    }
    Panel::Draw(target);
}

// Registering once keeps the destructor's single clean-up balanced, however often the
// timer is set.
void RaceResultBox::SetTimer(int32_t milliseconds) {
    Panel::SetTimer(milliseconds);
    visible = 1;
    if (registered) return;
    registered = 1;
    RegisterTransientPanel(this);
}

// Every finisher is counted, so a local rider who came third or later gets the right place;
// only a second local finish is refused. The place does not depend on whether the box could
// be drawn.
int32_t RaceResultBox::AddFinisher(int32_t key, int32_t raceTicks) {
    if (finisherCount >= 8) return -1;
    for (int32_t i = 0; i < finisherCount; ++i)
        if (key == 1 && finisherKeys[i] == 1) return -1;
    if (firstFinisherKey == -1) {
        firstFinisherKey = key;
        Printf(key == 1 ? "You Win!" : "You Lose!");
        SetAlign(0);
        SetFont(&kBodyFont);
        cursorX = lineStartX = kMargin;
        cursorY = kBodyTop;
    }
    const ClockParts t = SplitMatchTime(raceTicks);
    char line[kPanelTextSize];
    std::snprintf(line, sizeof line, "%d ... Time %02d:%02d.%02d", finisherCount + 1, t.minutes,
                  t.seconds, t.hundredths);
    if (key == 1) {
        AddBlinkingText(this, line, 500);
        Printf("\n");
        if (firstFinisherKey == 1 && qualifyingTime < raceTicks) {
            SetFontColor(this, 255, 255, 255);
            Printf("Qualifying Time ");
            SetFontColor(this, 176, 0, 0);
            const ClockParts q = SplitMatchTime(qualifyingTime);
            Printf("%02d:%02d\n", q.minutes, q.seconds);
            SetFontColor(this, 255, 0, 0);
            Printf("\n");
            SetAlign(1);
            Printf("Try Again!");
        }
    } else if (firstFinisherKey != 1) {
        Printf("%s\n", line);
    }
    finisherKeys[finisherCount++] = key;
    EncodeForDrawing(raster);
    return finisherCount;
}
