#include "support/viewTree.h"

#include "support/golden.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace mkdata {
bool WriteModels(const std::string& dataDir, std::string* error);
bool WriteTextures(const std::string& dataDir, std::string* error);
bool WriteSky(const std::string& dataDir, int n, std::string* error);
bool WriteHud(const std::string& dataDir, std::string* error);
} // namespace mkdata

namespace testsupport {

namespace {

// The tree is thousands of small files, each written atomically: on a memory file system
// their syncs cost nothing. Removed at exit by the process that made it.
std::string MakeDataDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory("/dev/shm", ec)) return MakeTempDir("view-data");
    static const pid_t maker = getpid();
    static const fs::path dir =
        fs::path("/dev/shm") / ("vesker-view-data-" + std::to_string(maker));
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    if (ec) return MakeTempDir("view-data");
    std::atexit([] {
        if (getpid() != maker) return;
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    });
    return dir.string();
}

} // namespace

const std::string& ViewDataTree(bool withSkies) {
    static std::string dir;
    static bool skies = false;
    std::string error;
    if (dir.empty()) {
        dir = MakeDataDir();
        if (!mkdata::WriteModels(dir, &error) || !mkdata::WriteTextures(dir, &error))
            ADD_FAILURE() << error;
    }
    if (withSkies && !skies) {
        skies = true;
        // The skies the tests' levels choose (1 for an override, 7 for the first circuit).
        if (!mkdata::WriteSky(dir, 1, &error) || !mkdata::WriteSky(dir, 7, &error) ||
            !mkdata::WriteHud(dir, &error))
            ADD_FAILURE() << error;
    }
    return dir;
}

bool LinkViewData(const std::string& root, bool withSkies) {
    namespace fs = std::filesystem;
    const fs::path tree = fs::path(ViewDataTree(withSkies)) / "data";
    const fs::path data = fs::path(root) / "data";
    std::error_code ec;
    fs::create_directories(data, ec);
    for (const char* name : {"models", "textures", "rasters", "hud"}) {
        fs::create_directories(tree / name, ec);
        fs::remove_all(data / name, ec);
        fs::create_directory_symlink(tree / name, data / name, ec);
        if (ec) return false;
    }
    return true;
}

} // namespace testsupport
