#include "support/viewTree.h"

#include "support/golden.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

namespace fs = std::filesystem;

// The tree is thousands of small files, each written atomically: it is written once per build
// of the test program (keyed by the program file's size and time) on a memory file system,
// where the writes' syncs cost nothing, and shared by the program's processes (ctest runs one
// test per process). A tree is published by renaming it into place once complete.
// Several build trees may run their tests at once: each program's trees carry a hash of its
// full path, so one build only ever replaces its own earlier trees.
std::string ProgramPrefix() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const std::size_t where = std::hash<std::string>{}(self.string());
    return "vesker-data-" + self.filename().string() + "-" + std::to_string(where) + "-";
}

std::string SharedTreeName() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const auto size = fs::file_size(self, ec);
    const auto time = fs::last_write_time(self, ec).time_since_epoch().count();
    if (ec) return {};
    return ProgramPrefix() + std::to_string(size) + "-" + std::to_string(time);
}

std::string MakeDataDir(bool withSkies, bool* ready) {
    std::error_code ec;
    *ready = false;
    const std::string name = SharedTreeName();
    if (name.empty() || !fs::is_directory("/dev/shm", ec)) return MakeTempDir("view-data");
    const fs::path final = fs::path("/dev/shm") / (name + (withSkies ? "-skies" : ""));
    if (fs::exists(final / "complete", ec)) {
        *ready = true;
        return final.string();
    }
    return final.string();
}

// Trees of earlier builds of the same program are removed when a new one is published.
void RemoveEarlierTrees(const fs::path& final) {
    std::error_code ec;
    const std::string prefix = ProgramPrefix();
    if (prefix.empty()) return;
    for (const auto& entry : fs::directory_iterator("/dev/shm", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.find(".work-") == std::string::npos &&
            entry.path().filename() != final.filename() &&
            entry.path().filename().string() != final.filename().string() + "-skies" &&
            final.filename().string() != name + "-skies")
            fs::remove_all(entry.path(), ec);
    }
}

bool Publish(const std::string& work, const std::string& final) {
    std::error_code ec;
    RemoveEarlierTrees(final);
    std::ofstream(fs::path(work) / "complete") << "1\n";
    fs::rename(work, final, ec);
    if (ec) fs::remove_all(work, ec); // another process published it first
    return fs::exists(fs::path(final) / "complete", ec);
}

} // namespace

const std::string& ViewDataTree(bool withSkies) {
    static std::string trees[2];
    std::string& dir = trees[withSkies ? 1 : 0];
    if (!dir.empty()) return dir;
    bool ready = false;
    const std::string final = MakeDataDir(withSkies, &ready);
    if (ready) return dir = final;
    // Written into a directory of this process, then published.
    const std::string work = final + ".work-" + std::to_string(getpid());
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    std::string error;
    if (!mkdata::WriteModels(work, &error) || !mkdata::WriteTextures(work, &error))
        ADD_FAILURE() << error;
    // The skies the tests' levels choose (1 for an override, 7 for the first circuit).
    if (withSkies && (!mkdata::WriteSky(work, 1, &error) || !mkdata::WriteSky(work, 7, &error) ||
                      !mkdata::WriteHud(work, &error)))
        ADD_FAILURE() << error;
    if (final.rfind("/dev/shm/", 0) != 0) {
        fs::rename(work, final, ec);
        return dir = final;
    }
    if (!Publish(work, final)) ADD_FAILURE() << "cannot publish " << final;
    return dir = final;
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
