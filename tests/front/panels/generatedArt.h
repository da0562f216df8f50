// The data generator's own fonts, HUD pictures ("hud12", gauges, radar, "infobg") and rider
// portraits, written into a test's data tree so that golden pictures show the game's art.
#pragma once

#include <string>

namespace testsupport {

// Writes data/fonts and data/hud below root; false (with the reason) on failure.
bool WriteGeneratedPanelArt(const std::string& root, std::string* error);

} // namespace testsupport
