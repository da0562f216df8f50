#include "support/childProcess.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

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
