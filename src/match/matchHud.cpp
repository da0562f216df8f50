#include "match/matchHud.h"

HudText* gLapCounterItem = nullptr;
HudText* gGateCounterItem = nullptr;
HudText* gPlaceItem = nullptr;
HudText* gHomeScoreItem = nullptr;
HudText* gAwayScoreItem = nullptr;

void SetUpMatchHud() {}
void ClearMatchPanels() {}
void ShowPickupMessage(const char*) {}
void AddToHudItem(HudText*, int32_t) {}
void SetHudItemValue(HudText*, int32_t) {}
