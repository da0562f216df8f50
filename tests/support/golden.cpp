/*
 * Compares rendered images with stored PNGs pixel by pixel, and hands out temporary directories
 * that are removed again. Each directory is recorded in gMade with its maker's pid and a scope; a
 * test framework listener removes the entries of a scope as it ends, and an exit handler removes
 * the rest. An owner file beside each directory lets a later process sweep up after one that died.
 * gMadeLock guards the list, the name counter and the sweep, and the helpers that run under it
 * must not take it again.
 */
#include "support/golden.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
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
    // Unset, empty or starting with '0' means compare; any other value rewrites the golden file.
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
    // Only the last part of name is used, so "menu/a.png" is written as "a.png.actual.png"
    // directly in the build directory.
    std::string actualPath =
        std::string(VESKER_BINARY_DIR) + "/" + fs::path(name).filename().string() + ".actual.png";
    // Sizes must agree before the pixel loop, which uses one index for both images.
    if (golden.width != actual.width || golden.height != actual.height) {
        port::image::WritePng(actualPath, actual);
        return ::testing::AssertionFailure()
               << name << ": size " << actual.width << "x" << actual.height << ", golden "
               << golden.width << "x" << golden.height << " (actual in " << actualPath << ")";
    }
    std::size_t differing = 0, first = 0;
    // Each step is one pixel of three bytes, so i / 3 is the pixel's number in row order. In an
    // image 320 wide, first = 645 is reported as (5,2): 645 % 320 and 645 / 320.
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

namespace {

// Says which event removes a directory; kProgram has no listener event and waits for the exit
// handler.
enum class Scope { kTest, kSuite, kProgram };

// The maker is kept because a forked child inherits a copy of the list and must not delete its
// parent's directories.
struct Made {
    pid_t maker;
    fs::path dir;
    Scope scope;
};

// A hidden file beside each directory names the process that made it, so that a later test
// program can tell the directory of one that ended without removing it (killed, crashed)
// from one still in use, and from directories that are not the tests' at all.
fs::path OwnerFileOf(const fs::path& dir) {
    // For example, run-4321-0 gets the owner file .vesker-test-owner-run-4321-0 in the same parent
    // directory. RemoveOrphans turns the name back by cutting off the prefix.
    return dir.parent_path() / (".vesker-test-owner-" + dir.filename().string());
}

void RemoveWithOwnerFile(const fs::path& dir) {
    std::error_code ec;
    // The directory goes first: if the process dies half-way, the owner file is still there and a
    // later sweep can finish. Errors go into ec and are ignored, since this also runs in the exit
    // handler.
    fs::remove_all(dir, ec);
    fs::remove(OwnerFileOf(dir), ec);
}

std::mutex gMadeLock;
std::vector<Made> gMade;

void RemoveMade(Scope scope) {
    std::lock_guard<std::mutex> hold(gMadeLock);
    std::erase_if(gMade, [scope](const Made& m) {
        // Entries of another maker or scope stay in the list; the others are deleted on disk and
        // then dropped.
        if (m.maker != getpid() || m.scope != scope) return false;
        RemoveWithOwnerFile(m.dir);
        return true;
    });
}

// The process id in a name "<stem>-<pid>-<n>", or 0.
long MakerInName(const std::string& name) {
    // Searching from the end lets the stem contain dashes: in "run-a-4321-0" the last two dashes
    // enclose 4321.
    const std::size_t last = name.rfind('-');
    if (last == std::string::npos || last == 0) return 0;
    const std::size_t before = name.rfind('-', last - 1);
    if (before == std::string::npos) return 0;
    const std::string pid = name.substr(before + 1, last - before - 1);
    // At most nine digits, so the number fits a pid_t and std::stol cannot overflow and throw.
    if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stol(pid);
}

bool Gone(long pid) {
    // Signal 0 only asks whether the process exists. Just ESRCH counts as gone: a process that may
    // not be signalled still exists, and a reused pid merely postpones the clean-up. The pid > 0
    // test matters because kill gives zero and negative values a group meaning.
    return pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes what test processes made and could not remove because they ended first: their
// directories (with the owner file naming them) and their registry files
// ("vesker-test-<pid>.reg", see testMain.cpp).
void RemoveOrphans(const fs::path& temp) {
    std::error_code ec;
    // With ec, a directory that cannot be opened gives an empty loop instead of an exception.
    for (const auto& entry : fs::directory_iterator(temp, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string registryPrefix = "vesker-test-";
        // The length test guarantees at least one character between prefix and ".reg", so
        // std::stol below never gets an empty string. "vesker-test-4321.reg" has 20 characters,
        // and 20 - 12 - 4 leaves the four of the pid.
        if (name.rfind(registryPrefix, 0) == 0 && name.size() > registryPrefix.size() + 4 &&
            name.compare(name.size() - 4, 4, ".reg") == 0) {
            const std::string pid =
                name.substr(registryPrefix.size(), name.size() - registryPrefix.size() - 4);
            if (pid.size() <= 9 && pid.find_first_not_of("0123456789") == std::string::npos &&
                Gone(std::stol(pid)) && entry.is_regular_file(ec))
                fs::remove(entry.path(), ec);
            continue;
        }
        const std::string ownerPrefix = ".vesker-test-owner-";
        if (name.rfind(ownerPrefix, 0) != 0) continue;
        const std::string dirName = name.substr(ownerPrefix.size());
        const long pid = MakerInName(dirName);
        // A name without a readable pid gives 0, which Gone rejects, so such a directory is left
        // alone.
        if (!Gone(pid)) continue;
        std::ifstream owner(entry.path());
        long recorded = 0;
        // The pid inside the file must confirm the one in the name; an empty or unreadable file,
        // or a different number, means nothing is deleted.
        if (!(owner >> recorded) || recorded != pid) continue;
        owner.close();
        RemoveWithOwnerFile(temp / dirName);
    }
}

// Once per process (a forked child keeps its parent's sweep).
void RemoveOrphansOnce(const fs::path& temp) {
    static pid_t swept = 0;
    // Called with gMadeLock held, which protects swept. The stored pid is compared rather than a
    // flag, so a forked child, whose pid differs from the copied value, does sweep for itself.
    if (swept == getpid()) return;
    swept = getpid();
    RemoveOrphans(temp);
}

std::string MakeScopedTempDir(const std::string& stem, Scope scope) {
    static int counter = 0;
    static bool registered = false;
    std::lock_guard<std::mutex> hold(gMadeLock);
    const fs::path temp = fs::temp_directory_path();
    RemoveOrphansOnce(temp);
    // Pid and counter make the name unique among live processes and within this one: stem "run" in
    // process 4321 gives run-4321-0, then a number one higher for each later call.
    fs::path dir = temp / (stem + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // An ended process may have had the same pid, and the sweep skips the current pid, so its
    // leftovers are cleared here.
    fs::remove_all(dir);
    // Written before the directory exists, so a process killed between the two steps leaves
    // nothing without an owner. The temporary stream is closed, and so flushed, at the end of the
    // statement.
    std::ofstream(OwnerFileOf(dir)) << getpid() << "\n";
    fs::create_directories(dir);
    // One handler serves all directories, since it walks the whole list at exit whatever their
    // scope.
    if (!registered) {
        registered = true;
        // Each directory is removed at exit by the process that made it: a death test's child
        // that ends through exit() runs the same handler and must leave the parent's alone.
        std::atexit([] {
            std::lock_guard<std::mutex> hold(gMadeLock);
            for (const Made& m : gMade) {
                if (m.maker == getpid()) RemoveWithOwnerFile(m.dir);
            }
        });
    }
    gMade.push_back({getpid(), dir, scope});
    return dir.string();
}

class TempDirCleanup : public ::testing::EmptyTestEventListener {
    // The framework reports the end of a test after its TearDown, so directories are still usable
    // there.
    void OnTestEnd(const ::testing::TestInfo&) override { RemoveMade(Scope::kTest); }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { RemoveMade(Scope::kSuite); }
};

} // namespace

std::string MakeTempDir(const std::string& stem) {
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    // During a test both the test and its suite are set, so the test has to be asked for first.
    // Only the suite is set while a suite sets up or tears down.
    const Scope scope = unit->current_test_info()    ? Scope::kTest
                        : unit->current_test_suite() ? Scope::kSuite
                                                     : Scope::kProgram;
    return MakeScopedTempDir(stem, scope);
}

std::string MakeProgramTempDir(const std::string& stem) {
    return MakeScopedTempDir(stem, Scope::kProgram);
}

void RemoveTempDirsWithTheirTests() {
    {
        std::lock_guard<std::mutex> hold(gMadeLock);
        // Sweeps at start-up, so leftovers go even when this program makes no directory. The block
        // ends the lock before the listener is added; the framework then owns the listener and
        // deletes it.
        RemoveOrphansOnce(fs::temp_directory_path());
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new TempDirCleanup);
}

} // namespace testsupport
