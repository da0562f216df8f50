// What the platform layer calls of match play: the detail presets, the game system's
// cameras for the 3D session, and the cheat words. Match play defines them.
#pragma once

#include <cstdint>

namespace port::rwl {
struct RwlCamera;
}

// Clamps the preset to 0..9 and applies its row to the detail settings.
void SetDetailLevel(int preset);

// Makes the scene and the view cameras for a display of that size (0, 0 frees them).
void SetUpCameras(int width, int height);
// The 3D-library camera of the first view; null without cameras.
port::rwl::RwlCamera* GetFirstViewCamera();
// 1 and the option bit toggled when the word is a cheat word, else 0.
int ApplyCheatCode(const char* word);
