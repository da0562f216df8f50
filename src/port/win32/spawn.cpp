/*
 * Starts child programs with posix_spawn and reaps them with waitpid, adds the owner's write bit
 * to files in a directory tree, and finds the running program's directory through /proc. The
 * process id from SpawnProgram is what WaitForProgram takes; until that wait, a child that has
 * ended stays a zombie. Functions with an error pointer set it to 0 first, then report failure as
 * -1 plus one of the header's numbers.
 */
#include "port/win32/spawn.h"

#include <cerrno>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace port::win32 {

std::intptr_t SpawnProgram(const char* path, const char* const* argv, int* error) {
    int ignored = 0;
    if (!error) error = &ignored;
    *error = 0;
    if (!path || !*path || !argv || !argv[0]) {
        *error = kSpawnInvalidArgument;
        return -1;
    }
    struct stat st {};
    if (::stat(path, &st) != 0) {
        *error = errno == ENOMEM ? kSpawnOutOfMemory : kSpawnNoSuchFile;
        return -1;
    }
    // Directories usually carry execute bits too, so the access check alone would let them
    // through.
    if (!S_ISREG(st.st_mode) || ::access(path, X_OK) != 0) {
        *error = kSpawnNotExecutable;
        return -1;
    }
    std::vector<char*> args;
    // Only the pointers are copied; the strings stay the caller's.
    for (const char* const* a = argv; *a; ++a) args.push_back(const_cast<char*>(*a));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns its error number instead of -1, so the switch reads rc, not errno.
    int rc = ::posix_spawn(&pid, path, nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        switch (rc) {
        case ENOENT:
            *error = kSpawnNoSuchFile;
            break;
        case E2BIG:
            *error = kSpawnArgumentsTooLong;
            break;
        case ENOEXEC:
        case EACCES:
            *error = kSpawnNotExecutable;
            break;
        case ENOMEM:
            *error = kSpawnOutOfMemory;
            break;
        default:
            *error = kSpawnInvalidArgument;
            break;
        }
        return -1;
    }
    return static_cast<std::intptr_t>(pid);
}

int WaitForProgram(std::intptr_t process) {
    int status = 0;
    pid_t pid = static_cast<pid_t>(process);
    // A signal handler can interrupt the wait with EINTR while the child still runs, so the wait
    // is repeated.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ClearWriteProtectionBelow(const char* directory, int* error) {
    namespace fs = std::filesystem;
    int ignored = 0;
    if (!error) error = &ignored;
    *error = 0;
    std::error_code ec;
    // symlink_status does not follow links, so a link to a directory is refused as the starting
    // point.
    if (!directory || !fs::is_directory(fs::symlink_status(directory, ec))) {
        *error = kSpawnNoSuchFile;
        return -1;
    }
    int changed = 0;
    // The iterator never descends through a link to a directory, so the walk stays inside.
    fs::recursive_directory_iterator it(directory, fs::directory_options::none, ec), end;
    if (ec) {
        *error = kSpawnNoSuchFile;
        return -1;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        fs::file_status st = it->symlink_status(ec);
        if (ec || !fs::is_regular_file(st)) continue;
        fs::perms p = st.permissions();
        // Only the owner's bit counts: mode 0444 becomes 0644, while 0644 is skipped and not
        // counted.
        if ((p & fs::perms::owner_write) != fs::perms::none) continue;
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
        if (!ec) ++changed;
        ec.clear();
    }
    return changed;
}

std::string ProgramDirectory() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    return self.parent_path().string();
}

} // namespace port::win32
