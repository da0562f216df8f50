// Child processes for tests: one test of the running test program again in a child (a writer
// killed half-way, a run compared across processes), and the real programs (vesker, mkdata)
// started with an environment of the test's own and their output caught in files.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The null-ended arrays of C strings posix_spawn takes, over copies of first and then rest.
struct SpawnStrings {
    SpawnStrings(const std::vector<std::string>& first, const std::vector<std::string>& rest)
        : strings(first) {
        strings.insert(strings.end(), rest.begin(), rest.end());
        for (std::string& s : strings) pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
    SpawnStrings(const SpawnStrings&) = delete;
    SpawnStrings& operator=(const SpawnStrings&) = delete;
    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

struct ChildResult {
    bool started = false;
    bool exited = false; // ended by itself, with exitCode
    int exitCode = -1;
    int signal = 0; // the signal that ended it, else 0
};

// Starts this program with --gtest_filter=<test> and the extra environment variables, and
// waits for it.
ChildResult RunTestInChild(const std::string& test,
                           const std::vector<std::pair<std::string, std::string>>& environment);

// A program started by StartProgram: where its output goes and, once finished, how it
// ended and what it wrote.
struct ProgramRun {
    int pid = -1; // -1: not started, or already waited for
    std::string outputPath;
    std::string errorsPath;
    bool exited = false; // ended by itself, with exitCode
    int exitCode = -1;
    bool killed = false; // still running at the deadline, so ended by the test
    std::string output;
    std::string errors;
};

// This process's environment without its VESKER_ settings (VESKER_HEADLESS stays), then the
// given "NAME=value" settings: a child sees only what the test gives it.
std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& settings);

// Starts program (arguments after the program name) with exactly that environment, its
// standard output and error going to stdout.txt and stderr.txt in runDir, in workingDir when
// one is given (else in this process's). False when it could not start.
bool StartProgram(ProgramRun* run, const std::string& program,
                  const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, const std::string& runDir,
                  const std::string& workingDir = std::string());

// Waits for a started program to end, killing it once the deadline has passed, and reads
// what it wrote. Nothing to wait for when it did not start.
void FinishProgram(ProgramRun* run, std::chrono::steady_clock::time_point deadline =
                                        std::chrono::steady_clock::time_point::max());

// Whether a started program has ended, without waiting: once it has, it is collected as
// FinishProgram collects it.
bool ProgramEnded(ProgramRun* run);

// Waits until a started program's standard error holds text; false when it does not within
// the time-out.
bool WaitForErrorText(const ProgramRun& run, const std::string& text,
                      std::chrono::milliseconds timeout);

// Ends a started program at once, as a crash would; FinishProgram then collects it.
void KillProgram(const ProgramRun& run);

// StartProgram and FinishProgram in one; a program that did not start has exitCode -1.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, const std::string& runDir,
                      const std::string& workingDir = std::string());

// Installs the sample data tree with mkdata into a new temporary directory named after
// stem: the data in <dir>/data, the installation's registry in <dir>/install.reg. The data
// directory, or empty when mkdata failed.
std::string InstallSampleTree(const std::string& mkdata, const std::string& stem);

// Starts the game program of this build over a tree InstallSampleTree made, in runDir (which
// exists): with a fresh copy of the installation's registry (VESKER_REGISTRY, at
// <runDir>/registry.reg) and then the settings. False when it could not start.
bool StartGameOnTree(ProgramRun* run, const std::string& tree, const std::string& runDir,
                     const std::vector<std::string>& settings);

// StartGameOnTree with exactly the given environment (a desktop's, XServer::
// ProgramEnvironment) and the registry setting added.
bool StartGameOnTreeIn(ProgramRun* run, const std::string& tree, const std::string& runDir,
                       const std::vector<std::string>& environment);

// StartGameOnTree in a new run directory (named after stem), then FinishProgram; the
// registry's path in *registryOut.
ProgramRun RunGameOnTree(const std::string& tree, const std::string& stem,
                         const std::vector<std::string>& settings,
                         std::string* registryOut = nullptr);

// The whole text of a file; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);

// The one line of text that starts with prefix; empty when there is none or more than one.
std::string OnlyLineStartingWith(const std::string& text, const std::string& prefix);

} // namespace testsupport
