// Stand-ins for match-play services until they are on main (same signatures).
#pragma once

#include <cstdint>

namespace port::rwl {
struct RwlCamera;
}

extern int32_t gExtraScenery;

// Clamps the preset to 0..9 and applies its row to the detail settings.
void SetDetailLevel(int preset);

// Makes the scene and the view cameras (none yet).
void SetUpCameras(int width, int height);
// The 3D-library camera of the first view; null without cameras.
port::rwl::RwlCamera* GetFirstViewCamera();
// 1 and the option bit toggled when the word is a cheat word (none known yet), else 0.
int ApplyCheatCode(const char* word);
