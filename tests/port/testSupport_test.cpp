#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// A death test's child that ends through exit() runs the clean-up registered in the parent;
// the parent's directories must still be there afterwards.
TEST(TempDirs, SurviveADeathTestChildThatExits) {
    std::string dir = testsupport::MakeTempDir("survive");
    EXPECT_EXIT(
        {
            testsupport::MakeTempDir("child");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_NE(testsupport::MakeTempDir("survive"), dir); // each call gives a fresh one
}
