// The game view: the layout of play on the screen (the 3D view above the HUD, cropped to one
// of seven sizes, at full or half resolution) and the drawing of one frame. Its services to
// the platform layer, the world and match play are declared in their service headers.
#pragma once

#include "front/view/sceneRenderer.h"
#include "match/frontServices.h"
#include "platform/display/displayDevice.h"
#include "platform/frontServices.h"
#include "world/frontServices.h"

#include <cstdint>

class Pixmap;

inline constexpr int kViewCropPresetCount = 7;
extern const float kViewCropFactors[kViewCropPresetCount][2];
extern const float kRenderResolutionFactors[2];

extern int32_t gViewCropPreset;
extern int32_t gRenderResolution;
extern int32_t gClientWidth;
extern int32_t gClientHeight;
extern int32_t gHudHeight;
extern ScreenRect gViewScreenRect;
extern ScreenRect* gViewRefreshRect;
extern int32_t gMessagesOverView;
extern uint32_t gSurroundColour;
extern Pixmap* gViewBandRaster;
extern int32_t gViewBandHeight;
extern uint32_t gLastHudRefresh;
extern int32_t gHudRedrawPending;
extern int32_t gLastShownPlace;

// Ranks the racers and, when the local rider's place changed, prints it into the race's place
// item (a rider past its last gate keeps the place shown). Each HUD refresh calls it.
void RefreshRacePlace();
// 0 full, 1 half.
int GetRenderResolution();
// Puts the view's image onto a raster; 1 when a pending erase rectangle was filled.
int PresentGameView(ViewCamera* view, Pixmap* target);
int IsFullScreen();
