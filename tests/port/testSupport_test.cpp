#include "support/childProcess.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A death test's child that ends through exit() runs the clean-up registered in the parent;
// the parent's directories must still be there afterwards.
TEST(TempDirs, SurviveADeathTestChildThatExits) {
    std::string dir = testsupport::MakeTempDir("survive");
    EXPECT_EXIT(
        {
            testsupport::MakeTempDir("child");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_NE(testsupport::MakeTempDir("survive"), dir); // each call gives a fresh one
}

// A started program's exit code and both outputs come back; the environment it gets holds
// none of the test's own VESKER_ settings but those it is given (and VESKER_HEADLESS).
TEST(ChildPrograms, RunGivesExitCodeOutputsAndOnlyTheGivenSettings) {
    setenv("VESKER_CHILD_PROBE", "leaked", 1);
    const testsupport::ProgramRun run = testsupport::RunProgram(
        "/bin/sh",
        {"-c",
         "echo \"$VESKER_CHILD_PROBE|$VESKER_GIVEN|$VESKER_HEADLESS\"; echo oops >&2; exit 3"},
        testsupport::ProgramEnvironment({"VESKER_GIVEN=yes"}), testsupport::MakeTempDir("child"));
    unsetenv("VESKER_CHILD_PROBE");
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.output, "|yes|1\n");
    EXPECT_EQ(run.errors, "oops\n");
    EXPECT_EQ(testsupport::OnlyLineStartingWith("a 1\nb 2\na 3\n", "b "), "b 2");
    EXPECT_EQ(testsupport::OnlyLineStartingWith("a 1\nb 2\na 3\n", "a "), "");
}

// A program still running at the deadline is ended, and said to be.
TEST(ChildPrograms, AProgramPastItsDeadlineIsKilled) {
    testsupport::ProgramRun run;
    ASSERT_TRUE(testsupport::StartProgram(&run, "/bin/sleep", {"30"},
                                          testsupport::ProgramEnvironment({}),
                                          testsupport::MakeTempDir("child")));
    const auto start = std::chrono::steady_clock::now();
    testsupport::FinishProgram(&run, start + std::chrono::milliseconds(200));
    EXPECT_TRUE(run.killed);
    EXPECT_FALSE(run.exited);
    EXPECT_EQ(run.pid, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// A program runs in the working directory it is given (its outputs still go to the run
// directory); one started in the background is watched for a text on its standard error and
// can be ended as a crash would end it.
TEST(ChildPrograms, WorkingDirectoryWaitingForATextAndKilling) {
    const std::string runDir = testsupport::MakeTempDir("child");
    const std::string workDir = testsupport::MakeTempDir("child-cwd");
    const testsupport::ProgramRun here = testsupport::RunProgram(
        "/bin/sh", {"-c", "pwd"}, testsupport::ProgramEnvironment({}), runDir, workDir);
    EXPECT_EQ(here.exitCode, 0);
    EXPECT_EQ(std::filesystem::canonical(here.output.substr(0, here.output.size() - 1)),
              std::filesystem::canonical(workDir));

    testsupport::ProgramRun run;
    ASSERT_TRUE(testsupport::StartProgram(&run, "/bin/sh",
                                          {"-c", "sleep 0.2; echo ready >&2; sleep 30"},
                                          testsupport::ProgramEnvironment({}), runDir));
    EXPECT_FALSE(testsupport::WaitForErrorText(run, "never said", std::chrono::milliseconds(300)));
    EXPECT_TRUE(testsupport::WaitForErrorText(run, "ready", std::chrono::seconds(20)));
    testsupport::KillProgram(run);
    testsupport::FinishProgram(&run, std::chrono::steady_clock::now() + std::chrono::seconds(20));
    EXPECT_FALSE(run.exited);
    EXPECT_FALSE(run.killed) << "ended by the kill, not by the deadline";
    EXPECT_EQ(run.errors, "ready\n");
}

// The game is not started over a tree without its installation's registry.
TEST(ChildPrograms, NoGameWithoutTheTreesRegistry) {
    const std::string empty = testsupport::MakeTempDir("child-tree");
    testsupport::ProgramRun run;
    EXPECT_FALSE(
        testsupport::StartGameOnTree(&run, empty + "/data", testsupport::MakeTempDir("child"), {}));
    EXPECT_EQ(run.pid, -1);
    EXPECT_EQ(testsupport::RunGameOnTree(empty + "/data", "child", {}).exitCode, -1);
}

// Run as a child by TempDirs.GoWithTheirTestsAndOrphansWithTheNextProgram: the first test
// makes a directory of its own and one kept for the program and names both in the probe
// file; the second, run next in the same process, finds only the kept one.
TEST(TempDirsChild, MakesTwo) {
    const char* probe = std::getenv("VESKER_TEMP_PROBE");
    if (!probe) GTEST_SKIP() << "runs only as the child of GoWithTheirTestsAndOrphans...";
    std::ofstream(probe) << testsupport::MakeTempDir("scoped") << "\n"
                         << testsupport::MakeProgramTempDir("kept") << "\n";
}

TEST(TempDirsChild, FindsOnlyTheKeptOne) {
    const char* probe = std::getenv("VESKER_TEMP_PROBE");
    if (!probe) GTEST_SKIP() << "runs only as the child of GoWithTheirTestsAndOrphans...";
    std::ifstream in(probe);
    std::string scoped, kept;
    std::getline(in, scoped);
    std::getline(in, kept);
    EXPECT_FALSE(std::filesystem::exists(scoped)) << scoped;
    EXPECT_TRUE(std::filesystem::is_directory(kept)) << kept;
}

TEST(TempDirs, GoWithTheirTestsAndOrphansWithTheNextProgram) {
    namespace fs = std::filesystem;
    // A directory as a killed test program leaves it: named after and owned by a process that
    // is gone. A plain directory of the same shape without the owner file is not the tests'.
    const testsupport::ProgramRun gone =
        testsupport::RunProgram("/bin/sh", {"-c", "echo $$"}, testsupport::ProgramEnvironment({}),
                                testsupport::MakeTempDir("child"));
    ASSERT_EQ(gone.exitCode, 0);
    const std::string pid = gone.output.substr(0, gone.output.find('\n'));
    const fs::path orphan = fs::temp_directory_path() / ("orphan-" + pid + "-0");
    const fs::path foreign = fs::temp_directory_path() / ("foreign-" + pid + "-0");
    fs::create_directories(orphan / "data");
    fs::create_directories(foreign);
    const fs::path owner =
        fs::temp_directory_path() / (".vesker-test-owner-" + orphan.filename().string());
    std::ofstream(owner) << pid << "\n";

    const std::string probe = testsupport::MakeTempDir("probe") + "/dirs.txt";
    const testsupport::ChildResult child =
        testsupport::RunTestInChild("TempDirsChild.*", {{"VESKER_TEMP_PROBE", probe}});
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.exitCode, 0) << "the test's own directory outlived it";
    std::ifstream in(probe);
    std::string scoped, kept;
    std::getline(in, scoped);
    std::getline(in, kept);
    EXPECT_FALSE(scoped.empty());
    EXPECT_FALSE(fs::exists(kept)) << "the child removes its kept directory at exit";
    EXPECT_FALSE(fs::exists(orphan)) << "the child removes what a gone test program left";
    EXPECT_FALSE(fs::exists(owner));
    EXPECT_TRUE(fs::exists(foreign)) << "a directory without the owner file is left alone";
    fs::remove_all(foreign);
}
