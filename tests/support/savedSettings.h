// The settings globals (options, player choices, machine profile) as a test found them.
#pragma once

#include "support/savedGlobals.h"

namespace testsupport {

// Adds every settings global to `saved`, so that its Restore puts them all back.
void SaveSettingsGlobals(SavedGlobals* saved);

} // namespace testsupport
