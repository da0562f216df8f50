// The panels folder holds what is drawn over the view: panels, text and info boxes, the HUD,
// the message list, countdowns, banners, rules, result and high-score boxes.
// Panel itself is declared in match/frontServices.h, where match play constructs panels.
#pragma once

#include "match/frontServices.h"

#include <cstdarg>
#include <cstdint>

// The number of transient panels on the screen (countdowns, banners, blinking message boxes,
// rules and result boxes).
extern int32_t gPanelCount;

int32_t GetPanelCount();

// What the panels share: a new raster of a size (null when there is no display or the size is
// empty or too large), the accelerated display's re-encoding, and bounded formatting.
Pixmap* CreatePanelRaster(int32_t width, int32_t height, int32_t keyed);
bool OnAcceleratedDisplay();
void EncodeForDrawing(Pixmap* raster);
// Formats into 100 characters: longer texts are cut at 99.
inline constexpr int kPanelTextSize = 100;
void FormatPanelText(char (&buffer)[kPanelTextSize], const char* format, va_list arguments);
// A transient panel's screen rectangle comes and goes with it.
void RegisterTransientPanel(Panel* panel);
void UnregisterTransientPanel(Panel* panel);
