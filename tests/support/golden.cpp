#include "support/golden.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {

std::string FixturePath(const std::string& name) {
    return std::string(VESKER_SOURCE_DIR) + "/tests/fixtures/" + name;
}

::testing::AssertionResult MatchesGolden(const port::image::RgbImage& actual,
                                         const std::string& name) {
    std::string path = FixturePath(name);
    const char* update = std::getenv("VESKER_UPDATE_GOLDEN");
    if (update && *update && *update != '0') {
        fs::create_directories(fs::path(path).parent_path());
        std::string error;
        if (!port::image::WritePng(path, actual, &error))
            return ::testing::AssertionFailure() << "cannot write golden " << path << ": " << error;
        return ::testing::AssertionFailure() << "golden " << name << " regenerated";
    }
    port::image::RgbImage golden;
    std::string error;
    if (!port::image::ReadPng(path, &golden, &error))
        return ::testing::AssertionFailure() << "no golden image " << name << " (" << error
                                             << "); run with VESKER_UPDATE_GOLDEN=1 to create it";
    std::string actualPath =
        std::string(VESKER_BINARY_DIR) + "/" + fs::path(name).filename().string() + ".actual.png";
    if (golden.width != actual.width || golden.height != actual.height) {
        port::image::WritePng(actualPath, actual);
        return ::testing::AssertionFailure()
               << name << ": size " << actual.width << "x" << actual.height << ", golden "
               << golden.width << "x" << golden.height << " (actual in " << actualPath << ")";
    }
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < golden.rgb.size(); i += 3) {
        if (golden.rgb[i] != actual.rgb[i] || golden.rgb[i + 1] != actual.rgb[i + 1] ||
            golden.rgb[i + 2] != actual.rgb[i + 2]) {
            if (differing++ == 0) first = i / 3;
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    port::image::WritePng(actualPath, actual);
    return ::testing::AssertionFailure()
           << name << ": " << differing << " pixels differ, first at (" << first % actual.width
           << "," << first / actual.width << ") (actual in " << actualPath << ")";
}

std::string MakeTempDir(const std::string& stem) {
    // Each directory is removed at exit by the process that made it: a death test's child
    // that ends through exit() runs the same handler and must leave the parent's alone.
    struct Made {
        pid_t maker;
        fs::path dir;
    };
    static std::mutex lock;
    static std::vector<Made> made;
    static int counter = 0;
    static bool registered = false;
    std::lock_guard<std::mutex> hold(lock);
    fs::path dir = fs::temp_directory_path() /
                   (stem + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (!registered) {
        registered = true;
        std::atexit([] {
            for (const Made& m : made) {
                if (m.maker != getpid()) continue;
                std::error_code ec;
                fs::remove_all(m.dir, ec);
            }
        });
    }
    made.push_back({getpid(), dir});
    return dir.string();
}

} // namespace testsupport
