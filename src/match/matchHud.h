// The match's on-screen text: the HUD lines at the top of the view, their set-up at every
// match start and the clearing of every transient panel at its end.
#pragma once

#include "match/frontServices.h"

#include <cstdint>

// A HUD line: a text panel that prints one value through a kept format, drawn from the left
// edge or (for a negative x) from the right edge of its target.
class HudText : public TextPanel {
public:
    HudText(const FontSpec& font, int32_t x, int32_t y, int32_t z, const char* format,
            int32_t value);
    ~HudText() override;
    void Draw(Pixmap* target) override;

    HudText(const HudText&) = delete;
    HudText& operator=(const HudText&) = delete;

    char* format = nullptr; // own copy
    int32_t value = 0;
    int32_t alignment = 0; // 0 left, 2 right
};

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
