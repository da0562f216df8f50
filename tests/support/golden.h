// Golden-image comparison for rendering tests. Golden PNGs live in tests/fixtures/.
// Set VESKER_UPDATE_GOLDEN=1 to rewrite the golden files from the current output instead of
// comparing (the test then fails, so that a regeneration is never silent).
#pragma once

#include "port/image/pngFile.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// Path of a file in tests/fixtures.
std::string FixturePath(const std::string& name);

// Compares the image exactly with tests/fixtures/<name>; on a mismatch the actual picture is
// written next to the build as <name>.actual.png for inspection.
::testing::AssertionResult MatchesGolden(const port::image::RgbImage& actual,
                                         const std::string& name);

// A fresh empty directory below the system temporary directory, removed at process end.
std::string MakeTempDir(const std::string& stem);

} // namespace testsupport
