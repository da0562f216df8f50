// The data of the 3D view: model files, textures and rasters with their masks, skies and the
// HUD picture whose colours make the game palette. Tests that need a data tree of the view
// write it with these too.
#pragma once

#include <string>

namespace mkdata {

bool WriteModels(const std::string& dataDir, std::string* error);
bool WriteTextures(const std::string& dataDir, std::string* error);
bool WriteSkies(const std::string& dataDir, std::string* error);

} // namespace mkdata
