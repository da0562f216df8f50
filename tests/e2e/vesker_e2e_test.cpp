// The real game program, started headless on an installation of its own.
#include "support/childProcess.h"
#include "support/golden.h"
#include "support/xServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Outcome = testsupport::ProgramRun;

// Starts vesker with the registry file and the answers of the headless message boxes.
Outcome StartGame(const std::string& registry, const std::string& answers) {
    return testsupport::RunProgram(std::string(VESKER_BINARY_DIR) + "/vesker", {},
                                   testsupport::ProgramEnvironment({"VESKER_REGISTRY=" + registry,
                                                                    "VESKER_ANSWERS=" + answers}),
                                   testsupport::MakeTempDir("vesker-e2e"));
}

std::string Installation(const std::string& dir, const char* type) {
    std::string registry = dir + "/registry.reg";
    std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\Software\\Halvane\\Tarnwick\\1.0]\n"
                               "\"Root directory\"=\""
                            << dir << "\"\n\"CD-ROM directory\"=\"" << dir << "/disc\"\n"
                            << "\"Installation type\"=dword:" << type << "\n";
    return registry;
}

} // namespace

TEST(VeskerProgram, InstallationErrorsEndWithMinusOneAndTheDiscBoxWithZero) {
    std::string dir = testsupport::MakeTempDir("vesker-install");
    Outcome noRegistry = StartGame(dir + "/none.reg", "");
    EXPECT_EQ(noRegistry.exitCode, 255); // -1
    EXPECT_NE(noRegistry.errors.find("Installation error: registry has not been set up."),
              std::string::npos)
        << noRegistry.errors;
    EXPECT_NE(noRegistry.errors.find("Fatal error in file Os/Win32/main"), std::string::npos);

    Outcome levelsOnDisc = StartGame(Installation(dir, "00000400"), "");
    EXPECT_EQ(levelsOnDisc.exitCode, 255);
    EXPECT_NE(levelsOnDisc.errors.find("Installation error: required files are missing."),
              std::string::npos)
        << levelsOnDisc.errors;

    Outcome cancelled = StartGame(Installation(dir, "00000020"), "cancel");
    EXPECT_EQ(cancelled.exitCode, 0);
    EXPECT_NE(cancelled.errors.find(
                  "[Missing files!] Please insert the Tarnwick CD in the drive. -> Cancel"),
              std::string::npos)
        << cancelled.errors;
}

// The README's first command on a machine that has never run the game: the data installer
// writes the registry below a fresh HOME, and the game started next reaches the title, whose
// quit button ends it.
TEST(VeskerProgram, AFreshHomeInstallsAndReachesTheTitle) {
    const std::string dir = testsupport::MakeTempDir("vesker-fresh");
    const std::string home = dir + "/home";
    std::filesystem::create_directories(home);
    std::ofstream(dir + "/script.txt") << "17000 key down Right\n17050 key up Right\n"
                                          "20000 key down Right\n20050 key up Right\n"
                                          "23000 key down Return\n23050 key up Return\n";
    // Nothing of this machine's own home or settings reaches the two programs.
    std::vector<std::string> env = testsupport::ProgramEnvironment({});
    std::erase_if(env, [](const std::string& entry) {
        return entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0;
    });
    env.push_back("HOME=" + home);
    const Outcome install =
        testsupport::RunProgram(VESKER_MKDATA_PATH, {"--install", dir + "/data"}, env,
                                testsupport::MakeTempDir("vesker-fresh-mkdata"));
    ASSERT_EQ(install.exitCode, 0) << install.errors;
    EXPECT_TRUE(std::filesystem::exists(home + "/.config/vesker/registry.reg"));

    env.push_back("VESKER_FRAME_MS=16");
    env.push_back("VESKER_MAX_FRAMES=2500");
    env.push_back("VESKER_INPUT_SCRIPT=" + dir + "/script.txt");
    const Outcome run = testsupport::RunProgram(std::string(VESKER_BINARY_DIR) + "/vesker", {}, env,
                                                testsupport::MakeTempDir("vesker-fresh-run"));
    const std::string log = run.output + run.errors; // both of the game's outputs
    EXPECT_EQ(run.exitCode, 0) << log;
    EXPECT_EQ(log.find("frame limit reached"), std::string::npos)
        << "the title's quit button ends the game: " << log;
    EXPECT_EQ(log.find("error"), std::string::npos) << log;
}

namespace {

// A fresh copy of the installation's registry of a sample tree, in runDir.
std::string CopyRegistry(const std::string& tree, const std::string& runDir) {
    const std::string registry = runDir + "/registry.reg";
    std::filesystem::copy_file(std::filesystem::path(tree).parent_path() / "install.reg", registry);
    return registry;
}

// This process's environment without the display, the headless switch and a chosen video
// driver: a desktop start on a machine that has no display.
std::vector<std::string> DesktopWithoutDisplay(const std::vector<std::string>& settings) {
    std::vector<std::string> env = testsupport::ProgramEnvironment({});
    std::erase_if(env, [](const std::string& entry) {
        for (const char* name :
             {"DISPLAY=", "WAYLAND_DISPLAY=", "VESKER_HEADLESS=", "SDL_VIDEODRIVER="})
            if (entry.rfind(name, 0) == 0) return true;
        return false;
    });
    env.insert(env.end(), settings.begin(), settings.end());
    return env;
}

} // namespace

// Outside headless runs a video driver that shows nothing is refused, whether SDL fell back on
// it for want of a display or the user asked for it: the game says why and how to run
// headless, and ends with a failure instead of waiting for a key nobody can press.
TEST(VeskerProgram, WithoutADisplayTheDesktopStartSaysSoAndEnds) {
    const std::string tree = testsupport::InstallSampleTree(VESKER_MKDATA_PATH, "vesker-nodisplay");
    ASSERT_FALSE(tree.empty());
    struct Case {
        const char* driver; // SDL_VIDEODRIVER, or null for none
        const char* says;
    };
    const Case cases[] = {
        {nullptr, "Found no display"},
        {"offscreen", "SDL_VIDEODRIVER=offscreen"},
        {"dummy", "SDL_VIDEODRIVER=dummy"},
    };
    for (const Case& c : cases) {
        const std::string label = c.driver ? c.driver : "(no driver asked for)";
        const std::string runDir = testsupport::MakeTempDir("vesker-nodisplay-run");
        std::vector<std::string> settings = {"VESKER_REGISTRY=" + CopyRegistry(tree, runDir)};
        if (c.driver) settings.push_back(std::string("SDL_VIDEODRIVER=") + c.driver);
        Outcome run;
        ASSERT_TRUE(testsupport::StartProgram(&run, std::string(VESKER_BINARY_DIR) + "/vesker", {},
                                              DesktopWithoutDisplay(settings), runDir));
        testsupport::FinishProgram(&run,
                                   std::chrono::steady_clock::now() + std::chrono::seconds(60));
        EXPECT_FALSE(run.killed) << label << ": still waiting at the deadline";
        EXPECT_TRUE(run.exited) << label;
        EXPECT_NE(run.exitCode, 0) << label;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << label << ": " << run.errors;
        EXPECT_NE(run.errors.find("VESKER_HEADLESS=1"), std::string::npos)
            << label << ": " << run.errors;
    }
}

// On a real X display the desktop start still opens the game window.
TEST(VeskerProgram, OnAnXDisplayTheGameWindowOpens) {
    testsupport::XServer x;
    std::string why;
    if (!x.Start(1024, 768, true, &why)) GTEST_SKIP() << why;
    const std::string tree = testsupport::InstallSampleTree(VESKER_MKDATA_PATH, "vesker-x");
    ASSERT_FALSE(tree.empty());
    const std::string runDir = testsupport::MakeTempDir("vesker-x-run");
    Outcome run;
    ASSERT_TRUE(testsupport::StartProgram(
        &run, std::string(VESKER_BINARY_DIR) + "/vesker", {},
        x.ProgramEnvironment({"VESKER_REGISTRY=" + CopyRegistry(tree, runDir)}), runDir));
    const std::string window = x.WaitForWindow("Tarnwick", std::chrono::seconds(120));
    if (!window.empty()) x.Screenshot(runDir + "/screen.png");
    testsupport::KillProgram(run);
    testsupport::FinishProgram(&run);
    EXPECT_FALSE(window.empty()) << run.errors;
    EXPECT_EQ(run.errors.find("VESKER_HEADLESS=1"), std::string::npos) << run.errors;
}

// A start on a machine where the data was never installed still shows the game's own box, and
// says on stderr what to run to install it: without a registry entry, and with one that names
// a directory holding no data tree.
TEST(VeskerProgram, AStartWithoutItsDataOrRegistryNamesTheInstallCommand) {
    const std::string dir = testsupport::MakeTempDir("vesker-nodata");
    std::filesystem::create_directories(dir + "/empty");
    struct Case {
        const char* label;
        std::string registry;
        const char* box;
    };
    const Case cases[] = {
        {"no registry", dir + "/none.reg",
         "message box [Internal error] Installation error: registry has not been set up."},
        {"no data tree", Installation(dir + "/empty", "00000000"),
         "message box [Error] Error Loading Pixmap 'halvane' -> OK"},
    };
    for (const Case& c : cases) {
        const Outcome run = StartGame(c.registry, "");
        EXPECT_NE(run.exitCode, 0) << c.label;
        EXPECT_NE(run.errors.find(c.box), std::string::npos) << c.label << ": " << run.errors;
        const std::string hint = "mkdata --install DIR";
        const size_t said = run.errors.find(hint);
        EXPECT_NE(said, std::string::npos) << c.label << ": " << run.errors;
        EXPECT_EQ(run.errors.find(hint, said + 1), std::string::npos)
            << c.label << ": said once however many files are missing";
        EXPECT_NE(run.errors.find("build/release/mkdata --install build/data"), std::string::npos)
            << c.label;
    }
}
