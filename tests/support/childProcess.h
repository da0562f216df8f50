// Runs one test of the running test program again in a child process, for tests that need a
// second process (a writer killed half-way, a run compared across processes).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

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

} // namespace testsupport
