/*
 * Runs Xvfb as a child process, with openbox on it when asked, and works its screen through
 * short-lived command-line tools. Start launches the server, learns its display number over a pipe
 * and keeps it in display_. The queries reach that display through Run and ProgramEnvironment, so
 * Start has to succeed before them. The server and the window manager outlive the call that
 * started them, until the destructor stops them.
 */
#include "support/xServer.h"

#include "support/childProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {
namespace {

// Tries the directories of PATH in turn. For "/usr/bin:/bin" the first round ends at the colon at
// 8, the next starts at 9 and takes the rest. Empty entries, which a shell would read as the
// current directory, are skipped.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= rest.size();) {
        const size_t end = rest.find(':', start);
        const std::string dir = rest.substr(start, end == std::string::npos ? end : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// Starts program from the search path with the environment; its output goes to outputFd (or
// nowhere when -1), its errors nowhere. Descriptors without close-on-exec stay open in it
// (the server's -displayfd pipe). The pid, or -1.
int Spawn(const std::string& program, const std::vector<std::string>& arguments,
          const std::vector<std::string>& environment, int outputFd) {
    SpawnStrings args({program}, arguments);
    SpawnStrings env({}, environment);
    std::vector<char*>& argv = args.pointers;
    std::vector<char*>& envp = env.pointers;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp returns an error number instead of setting errno, so 0 is the one success
    // value.
    const bool started =
        posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? static_cast<int>(pid) : -1;
}

// Asks with SIGTERM, looks for the exit up to 100 times 20 ms apart (about 2 s), then kills. The
// guard matters because kill takes 0 and negative ids as more than one process. Setting *pid to -1
// makes a second call do nothing.
void Stop(int* pid) {
    if (*pid <= 0) return;
    kill(*pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(*pid, &status, WNOHANG) != 0) {
            *pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(*pid, SIGKILL);
    while (waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
    }
    *pid = -1;
}

} // namespace

// The window manager goes first, while the server it is a client of still runs.
XServer::~XServer() {
    Stop(&windowManagerPid_);
    Stop(&serverPid_);
}

bool XServer::Start(int width, int height, bool windowManager, std::string* why) {
    if (!OnPath("Xvfb") || !OnPath("xdotool") || (windowManager && !OnPath("openbox"))) {
        *why = "Xvfb, xdotool or openbox is not installed (tools/setup.sh installs them)";
        return false;
    }
    // The server picks a free display itself and writes its number to the pipe.
    int fds[2];
    // A plain pipe leaves close-on-exec off, so the server inherits the write end under the same
    // descriptor number that -displayfd names.
    if (pipe(fds) != 0) {
        *why = "no pipe";
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    serverPid_ = Spawn("Xvfb",
                       {"-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                        "tcp", "-noreset"},
                       env, -1);
    // With this copy closed, a server that dies early shows as end of file in the loop below,
    // instead of costing the full 60 s.
    close(fds[1]);
    std::string number;
    if (serverPid_ > 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The number can arrive in pieces, and only the newline marks it complete: 99 and a
        // newline become the display ":99".
        while (std::chrono::steady_clock::now() < until && number.find('\n') == std::string::npos) {
            pollfd p = {fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buffer[32];
            const ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            number.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fds[0]);
    if (serverPid_ <= 0 || number.find('\n') == std::string::npos) {
        Stop(&serverPid_);
        *why = "Xvfb did not start";
        return false;
    }
    number.erase(number.find('\n'));
    display_ = ":" + number;

    if (windowManager) {
        windowManagerPid_ = Spawn("openbox", {}, ProgramEnvironment({}), -1);
        // A window manager that answers the desktop query has taken the screen.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool up = false;
        while (windowManagerPid_ > 0 && std::chrono::steady_clock::now() < until) {
            if (Tool({"get_num_desktops"})) {
                up = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!up) {
            *why = "openbox did not start";
            return false;
        }
    }
    return true;
}

bool XServer::Run(const std::string& program, const std::vector<std::string>& arguments,
                  std::string* output) const {
    int fds[2] = {-1, -1};
    if (output && pipe(fds) != 0) return false;
    const int pid = Spawn(program, arguments, ProgramEnvironment({}), output ? fds[1] : -1);
    // A write end left open here would keep the read loop from ever seeing the end of the output.
    if (output) close(fds[1]);
    if (output) {
        output->clear();
        char buffer[256];
        ssize_t got = 0;
        // The output is drained before waitpid: a child that fills the pipe blocks until someone
        // reads, so waiting for it first could hang.
        while ((got = read(fds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
            if (got > 0) output->append(buffer, static_cast<size_t>(got));
        close(fds[0]);
    }
    if (pid <= 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool XServer::Tool(const std::vector<std::string>& arguments, std::string* output) const {
    return Run("xdotool", arguments, output);
}

// Searches about every 100 ms, and at least once even with a zero timeout. xdotool takes name as a
// regular expression and prints one id per line; with several matches the first is returned.
std::string XServer::WaitForWindow(const std::string& name,
                                   std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::string found;
        if (Tool({"search", "--onlyvisible", "--name", name}, &found) && !found.empty()) {
            found.erase(found.find('\n'));
            return found;
        }
        if (std::chrono::steady_clock::now() >= until) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Reads the NAME=value lines that --shell prints: in WIDTH=640 the equals sign is at 5 and the
// number starts at 6. Other names are passed over, and four values must turn up. On false some of
// the outputs may already be written.
bool XServer::WindowGeometry(const std::string& window, int* x, int* y, int* width,
                             int* height) const {
    std::string text;
    if (!Tool({"getwindowgeometry", "--shell", window}, &text)) return false;
    int found = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        int* to = name == "X"        ? x
                  : name == "Y"      ? y
                  : name == "WIDTH"  ? width
                  : name == "HEIGHT" ? height
                                     : nullptr;
        if (!to) continue;
        *to = value;
        ++found;
    }
    return found == 4;
}

bool XServer::PointerPosition(int* x, int* y) const {
    std::string text;
    if (!Tool({"getmouselocation"}, &text)) return false;
    // xdotool prints more after the two numbers; sscanf stops there and returns 2.
    return std::sscanf(text.c_str(), "x:%d y:%d", x, y) == 2;
}

bool XServer::Screenshot(const std::string& pngPath) const {
    if (!OnPath("import")) return false;
    return Run("import", {"-display", display_, "-window", "root", pngPath}, nullptr) &&
           std::filesystem::exists(pngPath);
}

std::vector<std::string>
XServer::ProgramEnvironment(const std::vector<std::string>& settings) const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The names with an equals sign match one variable each, while VESKER_ drops the whole
        // family. Dropping the inherited DISPLAY leaves this server's entry ahead of the settings,
        // and without WAYLAND_DISPLAY a toolkit is not pointed to a Wayland desktop instead.
        if (entry.rfind("VESKER_", 0) == 0 || entry.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
            entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display_);
    env.insert(env.end(), settings.begin(), settings.end());
    return env;
}

} // namespace testsupport
