// The player's files (circuit progress, high scores, control files, settings, the registry)
// are replaced only by a whole new file: a write whose commit fails reports failure and the
// file before it stays as it was.
#include "front/controlSets.h"
#include "front/panels/highScoreBox.h"
#include "front/screens/levelSelectScreen.h"
#include "match/playState.h"
#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "port/win32/atomicFile.h"
#include "support/golden.h"
#include "support/savedGlobals.h"
#include "support/savedSettings.h"
#include "world/level.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sends every path the writers use into a temporary directory, the registry file included, so that
// a test cannot touch the player's own files. Globals are recorded before they are changed and put
// back at the end.
class UserFileWrites : public ::testing::Test {
protected:
    void SetUp() override {
        saved_.Add(gRootDirectory);
        saved_.Add(gInstallationType);
        saved_.Add(gGameMode);
        saved_.Add(gPointsToWin);
        saved_.Add(gOpenCircuits);
        saved_.Add(gCircuitMasks);
        saved_.Add(gSelectedControlSet);
        testsupport::SaveSettingsGlobals(&saved_);
        root_ = testsupport::MakeTempDir("userfiles");
        // The high-score directory is not made here, so the first write of that case has to create
        // it.
        fs::create_directories(root_ + "/levels/info");
        fs::create_directories(root_ + "/controls");
        gRootDirectory = root_;
        gInstallationType = 0;
        gGameMode = kModeBall;
        gPointsToWin = 5;
        const char* registry = std::getenv("VESKER_REGISTRY");
        // Copied into a string, because the pointer from getenv may no longer hold once setenv
        // changes the variable.
        savedRegistry_ = registry ? registry : "";
        setenv("VESKER_REGISTRY", (root_ + "/registry.reg").c_str(), 1);
        // Comes after the variable is set, so that the next load goes to the temporary registry
        // and not to values loaded earlier.
        ResetSettingsLoaded();
    }
    void TearDown() override {
        // The switch holds for the whole process; left on, it would make the writes of later tests
        // fail.
        port::win32::SetAtomicCommitsFail(false);
        ResetSettingsLoaded();
        setenv("VESKER_REGISTRY", savedRegistry_.c_str(), 1);
        saved_.Restore();
    }

    // A file that cannot be opened reads as an empty string, which is why the test insists on a
    // non-empty result before it compares.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Files of the directory whose names hold the atomic writer's temporary suffix.
    static int Temporaries(const fs::path& directory) {
        int count = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(directory))
            if (e.path().filename().string().find(".tmp.") != std::string::npos) ++count;
        return count;
    }

    std::string root_;
    std::string savedRegistry_;
    testsupport::SavedGlobals saved_;
};

// Each case writes three times: contents 1 as the old file, contents 2 with the commit failing,
// then contents 2 again for real.
TEST_F(UserFileWrites, AWriteWhoseCommitFailsReportsItAndKeepsTheOldFile) {
    struct Case {
        const char* name;
        std::string file; // below the root
        // Writes the file with contents that depend on n; true when it reports success.
        std::function<bool(int n)> write;
    };
    const std::vector<Case> cases = {
        {"circuit progress", "levels/info/ballhist.rsb",
         [](int n) {
             gOpenCircuits = 1;
             // The mask carries n, so the two writes differ in their bytes.
             gCircuitMasks = {uint32_t(n)};
             return SaveCircuitProgress() == 1;
         }},
        {"high-score table", "highscr/tbl.hsr",
         [](int n) {
             HighScoreBox box("tbl", "t", "s", nullptr, 640, 395);
             box.BuildDefaultTable();
             box.entries[0].score = uint32_t(100 + n);
             return box.SaveTable() == 1;
         }},
        {"selected control set", "controls/ctrl0.dat",
         [](int n) {
             // Gives set 1 and then set 2. Passing -1 below stores the choice in ctrl0.dat, while
             // set 0 goes to ctrl1.dat: the file number is the set number plus one.
             gSelectedControlSet = n % 4;
             return WriteControlFile(-1, "ctrl", kActionTable) == 1;
         }},
        {"control set keys", "controls/ctrl1.dat",
         [](int n) {
             // The default table must stay unchanged, so the key is altered in a copy.
             std::vector<ControlAction> table(kActionTable, kActionTable + kActionCount);
             table[0].key[0] = uint16_t(n);
             return WriteControlFile(0, "ctrl", table.data()) == 1;
         }},
        {"settings", "registry.reg",
         [](int n) {
             LoadSettings();
             // 0.125 and 0.25 are exact in binary, so the two values stay distinct when written
             // out.
             gMusicVolumeSetting = 0.125f * float(n);
             return SaveSettings() == 1;
         }},
        {"registry value", "registry.reg",
         [](int n) {
             // Uses the same file as the settings case. The directory is not emptied between
             // cases, so this one adds its value to a registry that already exists.
             return WriteRegistryDword(kGameSettingsKey, "Test value", uint32_t(n)) == 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = fs::path(root_) / c.file;
        ASSERT_TRUE(c.write(1));
        const std::string before = Read(path);
        ASSERT_FALSE(before.empty());

        port::win32::SetAtomicCommitsFail(true);
        EXPECT_FALSE(c.write(2)) << "a write that did not reach the disk reports failure";
        port::win32::SetAtomicCommitsFail(false);
        EXPECT_EQ(Read(path), before) << "the file before it stays whole";
        // The failed write must also clear away its temporary file, or each failure would leave
        // one more beside the player's files.
        EXPECT_EQ(Temporaries(path.parent_path()), 0);

        ASSERT_TRUE(c.write(2));
        // Without this check, an unchanged file above could just mean that the case names the
        // wrong path or ignores n.
        EXPECT_NE(Read(path), before) << "the case writes this file";
    }
}

} // namespace
