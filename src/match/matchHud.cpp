/*
 * Creates the HUD lines and rules box that suit the game mode, reprints their values and removes
 * every panel afterwards. The lines belong to gMessageList, and the global pointers are only
 * shortcuts to them. Set-up makes a line only where its pointer is null, so clearing the list must
 * also null the pointers. Each line keeps its own format string, which lets a new value be printed
 * at any time.
 */
#include "match/matchHud.h"

#include "match/announcer.h"
#include "match/gameBall.h"
#include "match/gameSystems.h"
#include "match/playState.h"
#include "match/referee.h"
#include "match/team.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/shell/main.h"
#include "platform/sound/song.h"
#include "world/level.h"

#include <cstdio>
#include <cstring>

HudText* gLapCounterItem = nullptr;
HudText* gGateCounterItem = nullptr;
HudText* gPlaceItem = nullptr;
HudText* gHomeScoreItem = nullptr;
HudText* gAwayScoreItem = nullptr;

namespace {

// The copy includes the terminating zero; HudText frees it with delete[].
char* CopyText(const char* text) {
    const size_t length = std::strlen(text);
    auto* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

HudText* MakeHudItem(int32_t x, const char* format, int32_t value) {
    auto* item = new HudText(FontSpec{kHudFont, 0, 0, 0}, x, kHudLineY, 0, format, value);
    gMessageList->Add(item);
    return item;
}

// The first free y under an item: one at y 8 with a height of 20 gives 30.
int32_t BelowItem(HudText* item) {
    return item->y + item->GetHeight() + 2;
}

HudText* MakeScoreItem(int32_t x, Team* team) {
    HudText* item = MakeHudItem(x, "Score: %d", 0);
    item->SetPicture(GetPortrait(team ? team->riderType : 0));
    return item;
}

void SetUpRaceHud() {
    gRulesBox = new RaceRulesBox(gGatesPerLap, gLaps, gQualifyingTime);
    char format[32];
    if (!gLapCounterItem) {
        // The doubled percent sign leaves a %d in the result. With gLaps at 3 the format becomes
        // "Lap %d of 3", and the current lap is filled in at each print.
        std::snprintf(format, sizeof format, "Lap %%d of %d", gLaps);
        gLapCounterItem = MakeHudItem(kLapLineX, format, 1);
    }
    if (!gGateCounterItem) {
        std::snprintf(format, sizeof format, "Gate %%d of %d", gGatesPerLap);
        gGateCounterItem = MakeHudItem(kGateLineX, format, 1);
    }
    if (!gPlaceItem) gPlaceItem = MakeHudItem(kPlaceLineX, "Place: %d", 1);
    SetScoreMessageTop(BelowItem(gGateCounterItem));
    if (!IsNetworkGame() && !gQualifyingBox) gQualifyingBox = new RaceResultBox(gQualifyingTime);
}

void SetUpScoreHud() {
    gLastGoalTick = 0;
    gLastSpawnTick = 0;
    SetScoreMessageTop(kHudLineY);
    const bool ball = gGameMode == kModeBall;
    if ((!ball || gBallVariant != kBallVariantNoHomeScore) && !gHomeScoreItem)
        gHomeScoreItem = MakeScoreItem(kHomeScoreX, gHomeTeam);
    // In ball games the variant decides whether there is an away line; in the other mode that
    // comes here, only network games have one.
    const bool wantsAway = ball ? gBallVariant != kBallVariantNoAway : IsNetworkGame() != 0;
    if (wantsAway && gAwayTeam && !gAwayScoreItem) {
        // The portrait's width is taken off the right limit: a portrait 40 wide puts the line at x
        // 420.
        gAwayScoreItem =
            MakeScoreItem(kAwayScoreRight - GetPortraitWidth(gAwayTeam->riderType), gAwayTeam);
        SetScoreMessageTop(BelowItem(gAwayScoreItem));
    }
    if (ball) {
        gRulesBox = new BallRulesBox(gTimeLimit, gPointSpread, gPointsToWin);
    } else {
        const int32_t shown = IsNetworkGame() ? GetRemainingMatchTime() : gMatchClock;
        gRulesBox = new WarRulesBox(shown, gWarPointsToWin);
    }
}

} // namespace

HudText::HudText(const FontSpec& font, int32_t x_, int32_t y_, int32_t z, const char* format_,
                 int32_t value_)
    : TextPanel(font, x_, y_, z, 0, format_, value_), value(value_) {
    format = CopyText(format_ ? format_ : "");
    // A negative x is a distance from the right edge: -12 is kept as x 12 with alignment 2.
    if (x_ < 0) {
        alignment = 2;
        x = -x_;
    }
    redraw = 1;
}

HudText::~HudText() {
    delete[] format;
}

void HudText::Draw(Pixmap* target) {
    if (!visible || !raster || !target) return;
    // On a target 640 wide, a right-aligned raster of 100 with x 12 starts at 528.
    const int32_t left = alignment == 2 ? target->width - x - raster->width : x;
    raster->CopyTo(target, left, y, 0, 0, raster->width, raster->height);
}

void AddToHudItem(HudText* item, int32_t amount) {
    if (!item) return;
    SetHudItemValue(item, item->value + amount);
}

// Stores the value as well as printing it, since AddToHudItem counts on from the stored one.
void SetHudItemValue(HudText* item, int32_t value) {
    if (!item) return;
    item->value = value;
    item->Printf(item->format, value);
    item->redraw = 1;
}

void SetUpMatchHud() {
    gRefereeLastMs = 0;
    gPanelMsRemainder = 0;
    gMatchDecided = 0;
    gMatchOverState = 0;
    gMatchResult = "";
    gPlayStarted = 0;
    SetMatchClockStart();
    StopMatchClock();
    ResetPanelCount();
    ClearDirtyRects();
    if (gGameMode == kModeRace)
        SetUpRaceHud();
    else
        SetUpScoreHud();
    gLevelWon = 0;
    gSuddenDeathShown = 0;
    gBallResult = 0;
}

// Deleting a null pointer does nothing, so panels that were never made need no test. Each pointer
// is nulled before the frame is rendered at the end, so that drawing cannot reach a deleted panel.
void ClearMatchPanels() {
    gMessageList->Clear();
    gScoreMessage = nullptr;
    // The list deleted every HUD item, whatever the mode.
    gLapCounterItem = gGateCounterItem = gPlaceItem = nullptr;
    gHomeScoreItem = gAwayScoreItem = nullptr;
    delete gQualifyingBox;
    gQualifyingBox = nullptr;
    delete gCountdownPanel;
    gCountdownPanel = nullptr;
    delete gHighScoreBox;
    gHighScoreBox = nullptr;
    delete gRulesBox;
    gRulesBox = nullptr;
    delete gBanner;
    gBanner = nullptr;
    delete gMessageBox;
    gMessageBox = nullptr;
    delete gResultsBox;
    gResultsBox = nullptr;
    DrawViewSurround();
    RenderGameFrame(gMainWindow, nullptr);
}

void ShowPickupMessage(const char* text) {
    // The old box goes first, so there is one message box at a time; a null text gives an empty
    // one.
    delete gMessageBox;
    gMessageBox = new MessagePanel(text ? text : "");
}
