// The riders' animation scripts of the generated data (also written by the tests that check
// them).
#pragma once

#include <string>

namespace mkdata {

// Writes the 117 scripts as "data/scripts/<name>.bas" below dataDir and packed in
// "data/scripts/binary/scripts.bag"; false with a reason.
bool WriteAnimations(const std::string& dataDir, std::string* error);

} // namespace mkdata
