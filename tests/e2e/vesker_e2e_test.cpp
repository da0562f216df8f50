// The real game program, started headless on an installation of its own.
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string errors;
};

// Starts vesker with the registry file and the answers of the headless message boxes.
Outcome StartGame(const std::string& registry, const std::string& answers) {
    std::string program = std::string(VESKER_BINARY_DIR) + "/vesker";
    std::string dir = testsupport::MakeTempDir("vesker-e2e");
    std::string errorsPath = dir + "/stderr.txt";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("VESKER_REGISTRY=", 0) == 0 || entry.rfind("VESKER_ANSWERS=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("VESKER_REGISTRY=" + registry);
    env.push_back("VESKER_ANSWERS=" + answers);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv = {program.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Outcome run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errorsPath);
    std::stringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    return run;
}

// Runs a program with exactly the given environment; its standard error (and output) goes to
// the file, which comes back as the errors.
Outcome RunWithEnvironment(std::vector<std::string> argv, std::vector<std::string> env,
                           const std::string& logPath) {
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t pid = 0;
    Outcome run;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    return run;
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
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("VESKER_", 0) == 0 && entry.rfind("VESKER_HEADLESS=", 0) != 0) continue;
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0) continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    const std::string install =
        "'" + std::string(VESKER_MKDATA_PATH) + "' --install '" + dir + "/data' > /dev/null";
    ASSERT_EQ(RunWithEnvironment({"/bin/sh", "-c", install}, env, dir + "/mkdata.txt").exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(home + "/.config/vesker/registry.reg"));

    env.push_back("VESKER_FRAME_MS=16");
    env.push_back("VESKER_MAX_FRAMES=2500");
    env.push_back("VESKER_INPUT_SCRIPT=" + dir + "/script.txt");
    const Outcome run =
        RunWithEnvironment({std::string(VESKER_BINARY_DIR) + "/vesker"}, env, dir + "/vesker.txt");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("frame limit reached"), std::string::npos)
        << "the title's quit button ends the game: " << run.errors;
    EXPECT_EQ(run.errors.find("error"), std::string::npos) << run.errors;
}
