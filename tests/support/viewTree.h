// The 3D view's generated data (models, textures and rasters, optionally skies 1 and 7 and
// the HUD picture), written once per test program by the data generator's own writers and
// linked into a test's data tree. Only test programs that build in the generator's view
// writers (world, front) may call these.
#pragma once

#include <string>

namespace testsupport {

// The directory holding the generated "data" tree; written on the first call.
const std::string& ViewDataTree(bool withSkies);

// Links root/data/{models,textures,rasters,hud} to the generated tree; false on failure.
bool LinkViewData(const std::string& root, bool withSkies = false);

} // namespace testsupport
