// The scene renderer (the class is declared in match/frontServices.h) and its helpers: the
// depth sort, camera space, footprint silhouettes, and the game's 8-bit palette, rebuilt
// from the HUD bitmap's and the sky's colours when the sky changes.
#pragma once

#include "match/frontServices.h"

#include <cstdint>

struct DisplayPalette;

// Detail flags (written by the detail preset).
inline constexpr int32_t kDetailModel0 = 4;
inline constexpr int32_t kDetailModel1 = 8;
inline constexpr int32_t kDetailNoFloorTextures = 2;

// The last heading used for the sky offset (one for all renderers).
extern float gSkyAngle;
// The game's display palette, rebuilt by LoadGamePalette.
extern DisplayPalette* gGamePalette;

// The picture row of the horizon for the view's forward z (kept to +-0.76) and render height.
int32_t HorizonRow(float forwardZ, int32_t height);
// Shell sort by depth key, largest first; equal keys are not exchanged.
void SortModelsByDepth(int count, ModelInstance** instances);
// point := (right, forward, up) components of point - apex.
void ToCameraSpace(Vec3* point, const Vec3& apex, const Vec3& forwardAxis, const Vec3& rightAxis,
                   const Vec3& upAxis);
// The two corners of a footprint rectangle that bound it as seen from the eye (equal when
// the eye is inside).
void FindFootprintSilhouette(const Vec3& eyePoint, const float (*footprint)[2], float sideA,
                             float sideB, int* first, int* last);
void LoadGamePalette(const char* hudRasterName, const char* skyPaletteName);
