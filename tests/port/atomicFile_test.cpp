/*
 * Checks that replacing a file is all or nothing: a reader finds the old contents or the new,
 * never a mixture. One test starts a child process that kills itself at a chosen step of the
 * write, and the parent then inspects the target and the directory. The others cover two writers
 * open on one target, a writer dropped before its commit, and writes that fail.
 */
#include "port/win32/atomicFile.h"

#include "support/childProcess.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using port::win32::AtomicFileWriter;
using port::win32::AtomicWriteStep;
using port::win32::WriteFileAtomically;

// A file that can't be opened reads as an empty string, so this alone can't tell a missing file
// from an empty one.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int CountTemporaries(const fs::path& directory) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(directory))
        if (entry.path().filename().string().find(".tmp.") != std::string::npos) ++count;
    return count;
}

bool Write(const fs::path& path, const std::string& text) {
    return WriteFileAtomically(path.string(), text.data(), text.size());
}

// Contents large enough that half of one is recognisably neither.
const std::string kOld(64 * 1024, 'o');
// Half of this is 48 KiB of 'n', which differs from both whole files in length as well as from the
// old one in letters.
const std::string kNew(96 * 1024, 'n');

// The hook is handed nothing but the current step, so the step to die at is kept here.
AtomicWriteStep gKillAt;

void KillAtStep(AtomicWriteStep step) {
    // SIGKILL can't be caught, so no destructor or exit handler gets to tidy up the temporary.
    if (step == gKillAt) std::raise(SIGKILL);
}

// Run in a child only: writes the new contents and is killed at the step it is given.
TEST(AtomicFileChild, WriteKilledAtStep) {
    const char* target = std::getenv("VESKER_ATOMIC_TARGET");
    const char* step = std::getenv("VESKER_ATOMIC_KILL_STEP");
    if (!target || !step) GTEST_SKIP() << "runs only as the child of KilledWriter";
    gKillAt = static_cast<AtomicWriteStep>(std::atoi(step));
    port::win32::SetAtomicWriteHook(KillAtStep);
    Write(target, kNew);
    ADD_FAILURE() << "the writer was not stopped";
}

TEST(AtomicFileTest, AWriterKilledAtEachStepLeavesTheOldOrTheNewFileWhole) {
    struct Case {
        AtomicWriteStep step;
        const std::string* expected;
        bool temporaryLeft;
    };
    // Up to the rename the target still holds the old contents and the temporary lies beside it;
    // once renamed, the temporary has become the target.
    const Case cases[] = {
        {AtomicWriteStep::kHalfWritten, &kOld, true},
        {AtomicWriteStep::kWritten, &kOld, true},
        {AtomicWriteStep::kRenamed, &kNew, false},
    };
    const fs::path directory = testsupport::MakeTempDir("atomic-kill");
    const fs::path target = directory / "settings.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        ASSERT_TRUE(Write(target, kOld));
        testsupport::ChildResult child = testsupport::RunTestInChild(
            "AtomicFileChild.WriteKilledAtStep",
            {{"VESKER_ATOMIC_TARGET", target.string()},
             {"VESKER_ATOMIC_KILL_STEP", std::to_string(static_cast<int>(c.step))}});
        ASSERT_TRUE(child.started);
        // The signal proves that the child died at the hook; a skipped or failed child would exit
        // normally.
        EXPECT_EQ(child.signal, SIGKILL);
        // Comparing inside EXPECT_TRUE keeps many kilobytes of text out of a failure message.
        EXPECT_TRUE(ReadAll(target) == *c.expected);
        EXPECT_EQ(CountTemporaries(directory), c.temporaryLeft ? 1 : 0);

        // The next write replaces the file and clears what the killed writer left.
        ASSERT_TRUE(Write(target, "third"));
        EXPECT_EQ(ReadAll(target), "third");
        EXPECT_EQ(CountTemporaries(directory), 0);
    }
}

TEST(AtomicFileTest, TwoWritersOfOneTargetUseTheirOwnTemporaries) {
    const fs::path directory = testsupport::MakeTempDir("atomic-two");
    const std::string target = (directory / "file.bin").string();
    AtomicFileWriter first(target), second(target);
    ASSERT_TRUE(first.File() && second.File());
    EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
    std::fputs("first", first.File());
    std::fputs("second", second.File());
    // The commits run in the opposite order to the opening. The last commit decides the contents,
    // so "first" replaces "second".
    EXPECT_TRUE(second.Commit());
    EXPECT_TRUE(first.Commit());
    EXPECT_EQ(ReadAll(target), "first");
    EXPECT_EQ(CountTemporaries(directory), 0);
}

TEST(AtomicFileTest, AFailedOrAbandonedWriteKeepsTheOldFileAndNoTemporary) {
    const fs::path directory = testsupport::MakeTempDir("atomic-fail");
    const fs::path target = directory / "keep.txt";
    ASSERT_TRUE(Write(target, "old"));
    {
        // Leaving the scope without Commit discards the write.
        AtomicFileWriter abandoned(target.string());
        std::fputs("partial", abandoned.File());
    }
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(CountTemporaries(directory), 0);

    // A directory in the target's place: the rename fails and is reported.
    const fs::path blocked = directory / "blocked";
    // The inner directory is looked for again below, to show that the failed writes left the
    // blocking directory alone.
    fs::create_directories(blocked / "inside");
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(blocked.string(), "x", 1, &error));
    EXPECT_NE(error.find("blocked"), std::string::npos) << error;
    EXPECT_EQ(CountTemporaries(directory), 0);

    // No directory to write in.
    EXPECT_FALSE(WriteFileAtomically((directory / "missing" / "f").string(), "x", 1, &error));
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));

    // An empty file is a file.
    EXPECT_TRUE(Write(target, ""));
    // Existence is checked apart from the contents, since ReadAll would return the same for a
    // missing file.
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

} // namespace
