// The data of the 3D view: model files, textures and rasters with their masks, skies and the
// HUD picture whose colours make the game palette. Tests that need a data tree of the view
// write it with these too.
#pragma once

#include <string>

namespace mkdata {

bool WriteModels(const std::string& dataDir, std::string* error);
bool WriteTextures(const std::string& dataDir, std::string* error);
bool WriteSkies(const std::string& dataDir, std::string* error);
// One sky (1-19) with its half-size raster and palette, and the HUD picture.
bool WriteSky(const std::string& dataDir, int n, std::string* error);
bool WriteHud(const std::string& dataDir, std::string* error);

} // namespace mkdata
