#include "support/viewTree.h"

#include "support/golden.h"

#include <filesystem>
#include <system_error>

namespace mkdata {
bool WriteModels(const std::string& dataDir, std::string* error);
bool WriteTextures(const std::string& dataDir, std::string* error);
bool WriteSky(const std::string& dataDir, int n, std::string* error);
bool WriteHud(const std::string& dataDir, std::string* error);
} // namespace mkdata

namespace testsupport {

const std::string& ViewDataTree(bool withSkies) {
    static std::string dir;
    static bool skies = false;
    std::string error;
    if (dir.empty()) {
        dir = MakeTempDir("view-data");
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
