// Stand-ins for match-play services until they are on main (same signatures).
#pragma once

#include <cstdint>

extern int32_t gExtraScenery;

// Clamps the preset to 0..9 and applies its row to the detail settings.
void SetDetailLevel(int preset);

// Makes the scene and the view cameras (none yet).
void SetUpCameras(int width, int height);
// The first view camera's 3D raster; null without cameras.
void* GetFirstCameraRaster();
// 1 and the option bit toggled when the word is a cheat word (none known yet), else 0.
int ApplyCheatCode(const char* word);
