/*
 * Starts child processes for tests with posix_spawn and turns their wait status and output files
 * into plain results. One path runs the test binary itself again with a single test selected and
 * blocks until it ends. The other fills a ProgramRun that is passed from call to call: a start
 * stores the pid and file paths, then a finish or an ended poll reaps the child, resets pid to -1
 * and reads the files. The game helpers sit on top of that path and expect a tree whose parent
 * directory holds install.reg.
 */
#include "support/childProcess.h"

#include "support/golden.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

ChildResult RunTestInChild(const std::string& test,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
    ChildResult result;
    // These strings must stay alive and unchanged until the spawn, because argv holds pointers
    // into them. /proc/self/exe leads to the running test binary whatever directory it was started
    // from.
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
    // Pointers are taken only now that settings has its final size; growing the vector would move
    // the strings and leave earlier pointers dangling.
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    // On failure the result keeps its defaults: started false, exitCode -1 and signal 0.
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return result;
    result.started = true;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    // The status holds either an exit code or a signal number, so at most one of exitCode and
    // signal is set here. A child that ended by SIGKILL gives exited false and signal 9.
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& settings) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // A search limited to position 0 is a prefix test. The '=' in the exception keeps just
        // that one variable; a longer name such as VESKER_HEADLESS_X is dropped with the others.
        if (entry.rfind("VESKER_", 0) == 0 && entry.rfind("VESKER_HEADLESS=", 0) != 0) continue;
        env.push_back(entry);
    }
    env.insert(env.end(), settings.begin(), settings.end());
    return env;
}

bool StartProgram(ProgramRun* run, const std::string& program,
                  const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, const std::string& runDir,
                  const std::string& workingDir) {
    run->outputPath = runDir + "/stdout.txt";
    run->errorsPath = runDir + "/stderr.txt";
    // args and env own the text the pointer arrays refer to, so both must outlive the posix_spawn
    // call below.
    SpawnStrings args({program}, arguments);
    SpawnStrings env({}, environment);
    std::vector<char*>& argv = args.pointers;
    std::vector<char*>& envp = env.pointers;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens these as its descriptors 1 and 2. O_TRUNC means a second run in the same
    // runDir replaces the output of the first.
    posix_spawn_file_actions_addopen(&actions, 1, run->outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, run->errorsPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // After the opens, so that runDir may be relative to this process's directory.
    if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    // A group of its own, so that a kill also takes the processes it started (a message box
    // runs in one), which would otherwise outlive the test.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid, which is why FinishProgram and
    // KillProgram can signal -pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const bool started =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // With -1 the other functions neither wait for nor signal anything.
    run->pid = started ? static_cast<int>(pid) : -1;
    return started;
}

void FinishProgram(ProgramRun* run, std::chrono::steady_clock::time_point deadline) {
    if (run->pid > 0) {
        const pid_t pid = static_cast<pid_t>(run->pid);
        int status = 0;
        // Without a deadline waitpid blocks until the end. With one it returns 0 while the child
        // runs, and the loop polls every 50 ms, so a kill can come slightly after the deadline.
        const bool timed = deadline != std::chrono::steady_clock::time_point::max();
        for (;;) {
            const pid_t done = waitpid(pid, &status, timed ? WNOHANG : 0);
            // Checked before the clock, so a program that has already ended is collected normally
            // even when the deadline has passed.
            if (done == pid) break;
            if (done < 0 && errno != EINTR) break;
            if (timed && std::chrono::steady_clock::now() > deadline) {
                kill(-pid, SIGKILL);
                // The killed child still has to be reaped, or it would stay a zombie; a wait
                // interrupted by a signal is repeated.
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                run->killed = true;
                break;
            }
            if (timed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!run->killed && WIFEXITED(status)) {
            run->exited = true;
            run->exitCode = WEXITSTATUS(status);
        }
        // Once reaped, the pid may be given to another process, so it is forgotten to keep later
        // calls from waiting for or signalling that one.
        run->pid = -1;
    }
    // Done even when there was nothing to wait for, so a run already collected by ProgramEnded is
    // simply read again.
    run->output = ReadTextFile(run->outputPath);
    run->errors = ReadTextFile(run->errorsPath);
}

bool ProgramEnded(ProgramRun* run) {
    // A run that never started, or was already collected, counts as ended and its fields stay as
    // they are.
    if (run->pid <= 0) return true;
    int status = 0;
    const pid_t done = waitpid(static_cast<pid_t>(run->pid), &status, WNOHANG);
    // Zero means the child is still running. An interrupted call tells nothing, so it is reported
    // as not ended and the caller can ask again.
    if (done == 0 || (done < 0 && errno == EINTR)) return false;
    if (done > 0 && WIFEXITED(status)) {
        run->exited = true;
        run->exitCode = WEXITSTATUS(status);
    }
    run->pid = -1;
    run->output = ReadTextFile(run->outputPath);
    run->errors = ReadTextFile(run->errorsPath);
    return true;
}

bool WaitForErrorText(const ProgramRun& run, const std::string& text,
                      std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The file is read before the clock is checked, so even a zero timeout looks once. Only
        // the file counts: text from a program that has since ended is found too.
        if (ReadTextFile(run.errorsPath).find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void KillProgram(const ProgramRun& run) {
    // Without the guard a pid of -1 would be negated to 1 and signal an unrelated process. Nothing
    // is reaped here, so the pid stays valid for FinishProgram.
    if (run.pid > 0) kill(-static_cast<pid_t>(run.pid), SIGKILL);
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, const std::string& runDir,
                      const std::string& workingDir) {
    ProgramRun run;
    if (StartProgram(&run, program, arguments, environment, runDir, workingDir))
        FinishProgram(&run);
    return run;
}

std::string InstallSampleTree(const std::string& mkdata, const std::string& stem) {
    const std::filesystem::path root = MakeTempDir(stem);
    const std::string data = (root / "data").string();
    const std::string registry = (root / "install.reg").string();
    const ProgramRun run =
        RunProgram(mkdata, {"--install", data}, ProgramEnvironment({"VESKER_REGISTRY=" + registry}),
                   root.string());
    // A mkdata that did not start or was ended by a signal has exited false, so it gives the empty
    // string just as a non-zero exit code does.
    return run.exited && run.exitCode == 0 ? data : std::string();
}

bool StartGameOnTree(ProgramRun* run, const std::string& tree, const std::string& runDir,
                     const std::vector<std::string>& settings) {
    return StartGameOnTreeIn(run, tree, runDir, ProgramEnvironment(settings));
}

bool StartGameOnTreeIn(ProgramRun* run, const std::string& tree, const std::string& runDir,
                       const std::vector<std::string>& environment) {
    const std::filesystem::path registry = std::filesystem::path(runDir) / "registry.reg";
    std::error_code error;
    // The registry is looked up beside the data directory, so tree must have no trailing slash:
    // the parent of "x/data" is "x", but that of "x/data/" is "x/data". copy_file does not
    // overwrite here, so a runDir that already holds registry.reg makes the start fail.
    if (!std::filesystem::copy_file(std::filesystem::path(tree).parent_path() / "install.reg",
                                    registry, error))
        return false;
    std::vector<std::string> env = environment;
    env.push_back("VESKER_REGISTRY=" + registry.string());
    return StartProgram(run, std::string(VESKER_BINARY_DIR) + "/vesker", {}, env, runDir);
}

ProgramRun RunGameOnTree(const std::string& tree, const std::string& stem,
                         const std::vector<std::string>& settings, std::string* registryOut) {
    const std::string runDir = MakeTempDir(stem);
    // Set before the start, so the caller gets the path even when the game did not start. It must
    // name the same file StartGameOnTreeIn creates.
    if (registryOut) *registryOut = (std::filesystem::path(runDir) / "registry.reg").string();
    ProgramRun run;
    if (StartGameOnTree(&run, tree, runDir, settings)) FinishProgram(&run);
    return run;
}

std::string ReadTextFile(const std::string& path) {
    // Binary mode keeps the bytes as written. A file that cannot be opened adds nothing to the
    // stream, which leaves the empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string OnlyLineStartingWith(const std::string& text, const std::string& prefix) {
    std::istringstream lines(text);
    std::string line, found;
    int count = 0;
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) == 0) {
            found = line;
            ++count;
        }
    }
    // Two matches are as useless as none: with prefix "fps", the lines "fps 30" and "fps 31" give
    // count 2 and an empty result. A single match is returned whole, prefix included.
    return count == 1 ? found : std::string();
}

} // namespace testsupport
