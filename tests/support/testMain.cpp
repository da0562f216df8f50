// Shared entry point of every test program: headless backends and a private registry file.
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Once a test has started the game's pools, freed blocks wait in the heap's caches and free
// lists, chained through memory the address sanitizer holds poisoned; the leak check at exit
// follows those chains too, so that a page reachable only through them is not taken for a
// leak. (Without the sanitizer nothing calls this.)
extern "C" const char* __lsan_default_options() {
    return "use_poisoned=1";
}

int main(int argc, char** argv) {
    setenv("VESKER_HEADLESS", "1", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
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
