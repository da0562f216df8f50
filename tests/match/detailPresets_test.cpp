/*
 * Applies detail presets by number and compares the globals they set, including numbers beyond
 * both ends of the range.
 */
#include "match/detailPresets.h"
#include "platform/core/settings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int32_t> AppliedSettings() {
    // The expected lists below follow this order, so a setting moved here must move in them too.
    return {gModelDetail, gLowResolution, gFloorTextures, gShadows,
            gCropping,    gBackdrop,      gPanelUpdateMs, gExtraScenery};
}

} // namespace

TEST(DetailPresets, ClampThePresetAndApplyItsRow) {
    SetDetailLevel(-3);
    const std::vector<int32_t> lowest = AppliedSettings();
    EXPECT_EQ(lowest, (std::vector<int32_t>{0, 1, 0, 0, 4, 0, 166, 0}));
    SetDetailLevel(0);
    EXPECT_EQ(AppliedSettings(), lowest);

    SetDetailLevel(12);
    EXPECT_EQ(AppliedSettings(), (std::vector<int32_t>{2, 0, 1, 1, 0, 1, 100, 1}));

    SetDetailLevel(7);
    const std::vector<int32_t> seven = AppliedSettings();
    // 7 and 8 are different presets that give equal settings.
    SetDetailLevel(8);
    EXPECT_EQ(AppliedSettings(), seven);

    SetDetailLevel(2); // model detail 0 again, with floor textures and fast panels
    EXPECT_EQ(AppliedSettings(), (std::vector<int32_t>{0, 1, 1, 1, 3, 1, 100, 0}));
}
