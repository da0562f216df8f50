// The launcher's logic against a registry file and an installation of the test's own.
#include "netpatch/launcher.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using port::win32::HKEY;
using port::win32::HKEY_LOCAL_MACHINE;
using port::win32::HKEY_USERS;

// One command line and its expected outcome; the subkey is compared only when parsing should
// succeed.
struct ParseCase {
    const char* line;
    bool parsed;
    const char* subkey;
};

// Empty fields between bars are skipped. The first field left is the root name, the second the
// subkey, and anything after is ignored, so "||HKEY_USERS||Key With Spaces|ignored" gives the
// subkey "Key With Spaces". The root name must match in case too, and a root without a subkey
// fails.
TEST(NetpatchCommandLine, SplitsAtBarsAndNeedsAnExactRootName) {
    const ParseCase cases[] = {
        {"HKEY_LOCAL_MACHINE|Software\\Halvane\\Tarnwick\\1.0", true,
         "Software\\Halvane\\Tarnwick\\1.0"},
        {"||HKEY_USERS||Key With Spaces|ignored", true, "Key With Spaces"},
        {"hkey_local_machine|Software", false, ""},
        {"HKEY_USERS", false, ""},
        {"HKEY_USERS|", false, ""},
        {"", false, ""},
        {"HKEY_NOWHERE|Software", false, ""},
    };
    for (const ParseCase& c : cases) {
        HKEY root = nullptr;
        std::string subkey;
        EXPECT_EQ(ParseCommandLine(c.line, &root, &subkey), c.parsed) << c.line;
        if (c.parsed) {
            EXPECT_EQ(subkey, c.subkey) << c.line;
        }
    }
    HKEY root = nullptr;
    std::string subkey;
    // The table compares only subkeys, so the root handle is checked here, again with empty fields
    // in front.
    ASSERT_TRUE(ParseCommandLine("||HKEY_USERS||k", &root, &subkey));
    EXPECT_EQ(root, HKEY_USERS);
}

TEST(NetpatchSubkeyFile, ReadsTheFirst255BytesWithoutATrailingLineEnd) {
    std::string dir = testsupport::MakeTempDir("netpatch-subkey");
    std::string path = dir + "/rocket.dat";
    std::string subkey;
    // The file does not exist yet, and that is reported as failure.
    EXPECT_FALSE(ReadSubkeyFile(path.c_str(), &subkey));
    // Each temporary stream closes at the end of its statement, so the text is on disk before it
    // is read. The second write replaces the first.
    std::ofstream(path) << "Software\\Halvane\\Tarnwick\\1.0\r\n";
    ASSERT_TRUE(ReadSubkeyFile(path.c_str(), &subkey));
    EXPECT_EQ(subkey, "Software\\Halvane\\Tarnwick\\1.0");
    std::ofstream(path) << std::string(400, 'k');
    ASSERT_TRUE(ReadSubkeyFile(path.c_str(), &subkey));
    EXPECT_EQ(subkey.size(), 255u);
}

TEST(NetpatchErrors, TextsByErrorNumber) {
    // The numbers with a text of their own match the errno values ENOENT, E2BIG, ENOEXEC, ENOMEM
    // and EINVAL. 5 and -1 are outside that set and share the fallback text.
    const std::pair<int, const char*> cases[] = {
        {2, "File or Path is not found"}, {7, "Argument List Too Big"},  {8, "File not Executable"},
        {12, "Not Enough Memory"},        {22, "Invalid Mode Argument"}, {5, "Unknown Error Value"},
        {-1, "Unknown Error Value"},
    };
    for (auto [number, text] : cases) EXPECT_STREQ(SpawnErrorText(number), text) << number;
}

// Points VESKER_REGISTRY at a file in a fresh directory, so the registry calls read only what the
// test wrote, and restores the variable afterwards.
class NetpatchRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::MakeTempDir("netpatch-registry");
        const char* old = std::getenv("VESKER_REGISTRY");
        // The value is copied because a later setenv may invalidate the pointer getenv returned.
        // The flag keeps a variable that was set but empty apart from one that was not set.
        if (old) saved_ = old, hadSaved_ = true;
        registry_ = dir_ + "/registry.reg";
        setenv("VESKER_REGISTRY", registry_.c_str(), 1);
    }
    void TearDown() override {
        // A variable that did not exist before is removed again rather than left behind empty.
        if (hadSaved_)
            setenv("VESKER_REGISTRY", saved_.c_str(), 1);
        else
            unsetenv("VESKER_REGISTRY");
    }
    // Replaces the whole file with one key and one value. The value goes in without escaping, so
    // it should hold no quotes or backslashes.
    void WriteRegistry(const std::string& value) {
        std::ofstream(registry_) << "[HKEY_LOCAL_MACHINE\\Software\\Halvane\\Tarnwick\\1.0]\n"
                                 << "\"Root Directory\"=\"" << value << "\"\n";
    }
    std::string dir_, registry_, saved_;
    bool hadSaved_ = false;
};

TEST_F(NetpatchRegistry, RootDirectoryIsReadOnlyWhenTerminatedAndNotEmpty) {
    WriteRegistry(dir_ + "/game");
    // The game folder has not been created, so reading the value does not depend on the directory
    // being there.
    EXPECT_TRUE(ReadPatchRootDirectory(HKEY_LOCAL_MACHINE, "Software\\Halvane\\Tarnwick\\1.0"));
    EXPECT_EQ(std::string(gPatchRootDirectory), dir_ + "/game");
    // A line end left on the subkey names a different key, which is why ReadSubkeyFile has to
    // strip it.
    EXPECT_FALSE(ReadPatchRootDirectory(HKEY_LOCAL_MACHINE, "Software\\Halvane\\Tarnwick\\1.0\n"));
    WriteRegistry("");
    EXPECT_FALSE(ReadPatchRootDirectory(HKEY_LOCAL_MACHINE, "Software\\Halvane\\Tarnwick\\1.0"));
    // 260 characters and the terminator fit; 261 characters do not.
    WriteRegistry(std::string(260, 'd'));
    EXPECT_TRUE(ReadPatchRootDirectory(HKEY_LOCAL_MACHINE, "Software\\Halvane\\Tarnwick\\1.0"));
    WriteRegistry(std::string(261, 'd'));
    EXPECT_FALSE(ReadPatchRootDirectory(HKEY_LOCAL_MACHINE, "Software\\Halvane\\Tarnwick\\1.0"));
}

TEST_F(NetpatchRegistry, AFolderWithoutTheGamesDirectoriesIsNotAnInstallation) {
    std::string game = dir_ + "/game";
    std::filesystem::create_directories(game + "/data");
    // With only data present the folder is refused; both data and levels are needed.
    EXPECT_FALSE(IsGameInstallation(game.c_str()));
    std::filesystem::create_directories(game + "/levels");
    EXPECT_TRUE(IsGameInstallation(game.c_str()));
    // This folder is never created, so it cannot pass as an installation, and the launcher returns
    // 1 although the key itself can be read.
    WriteRegistry(dir_ + "/elsewhere");
    EXPECT_EQ(
        RunLauncher("HKEY_LOCAL_MACHINE|Software\\Halvane\\Tarnwick\\1.0", "none.dat", "/bin/true"),
        1);
}

} // namespace
