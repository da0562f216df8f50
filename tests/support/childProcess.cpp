#include "support/childProcess.h"

#include <cstring>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

ChildResult RunTestInChild(const std::string& test,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
    ChildResult result;
    std::string filter = "--gtest_filter=" + test;
    std::string self = "/proc/self/exe";
    std::vector<char*> argv = {self.data(), filter.data(), nullptr};

    std::vector<std::string> settings;
    for (const auto& [name, value] : environment) settings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (char** entry = environ; *entry; ++entry) {
        bool replaced = false;
        for (const auto& [name, value] : environment)
            if (std::strncmp(*entry, name.c_str(), name.size()) == 0 &&
                (*entry)[name.size()] == '=')
                replaced = true;
        if (!replaced) envp.push_back(*entry);
    }
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return result;
    result.started = true;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

} // namespace testsupport
