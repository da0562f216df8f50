// The match's on-screen text: the HUD lines at the top of the view, their set-up at every
// match start and the clearing of every transient panel at its end.
#pragma once

#include <cstdint>

class HudText;

inline constexpr int32_t kHudLineY = 8;
inline constexpr int32_t kLapLineX = 12;
inline constexpr int32_t kPlaceLineX = 264;
inline constexpr int32_t kGateLineX = 464;
inline constexpr int32_t kHomeScoreX = 12;
inline constexpr int32_t kAwayScoreRight = 460;
inline constexpr char kHudFont[] = "ylws01s";

// HUD items, null when absent; the message list owns them.
extern HudText* gLapCounterItem;
extern HudText* gGateCounterItem;
extern HudText* gPlaceItem;
extern HudText* gHomeScoreItem;
extern HudText* gAwayScoreItem;

// At every match start: clock, rules box and the mode's HUD items.
void SetUpMatchHud();
// At every match end: the message list emptied and every transient panel deleted.
void ClearMatchPanels();
// The pickup message (coat, cable and hook names) replaces the current message box.
void ShowPickupMessage(const char* text);
// A missing item is skipped: value += amount, printed again and marked for redraw.
void AddToHudItem(HudText* item, int32_t amount);
void SetHudItemValue(HudText* item, int32_t value);
