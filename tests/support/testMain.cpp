// Shared entry point of every test program: headless backends and a private registry file.
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    // The last argument 1 replaces an inherited value, so the tests run headless whatever the
    // shell has set.
    setenv("VESKER_HEADLESS", "1", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A path that is already set is kept; otherwise the process id keeps programs that run side by
    // side on separate files.
    if (!std::getenv("VESKER_REGISTRY")) {
        std::filesystem::path reg = std::filesystem::temp_directory_path() /
                                    ("vesker-test-" + std::to_string(getpid()) + ".reg");
        setenv("VESKER_REGISTRY", reg.c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::RemoveTempDirsWithTheirTests();
    int result = RUN_ALL_TESTS();
    if (const char* reg = std::getenv("VESKER_REGISTRY")) std::filesystem::remove(reg);
    return result;
}
