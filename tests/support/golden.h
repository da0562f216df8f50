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

// A fresh empty directory below the system temporary directory. It goes with what made it:
// made by a test (its body, SetUp or TearDown), it is removed when that test ends, passed,
// failed or left early; made while a test suite sets up, when the suite ends; otherwise at
// exit. A directory left by a test program that ended without removing it (killed, crashed)
// is removed by the next one that makes a directory.
std::string MakeTempDir(const std::string& stem);
// The same, kept until exit whoever makes it: for a tree that later tests use again.
std::string MakeProgramTempDir(const std::string& stem);
// Makes MakeTempDir's directories go with their tests and suites, and removes what ended
// test programs left (the test programs' main calls it once, after initialising the test
// framework).
void RemoveTempDirsWithTheirTests();

} // namespace testsupport
