/*
 * Replaces files through AtomicFileWriter, whose constructor clears out old temporaries and opens
 * a new one, and whose Commit or Abandon ends the write. done_ marks that end, so the destructor
 * abandons only a writer that was not ended. WriteFileAtomically drives the same class for data
 * already in memory. The test hook and the failure switch are shared by the whole process and have
 * no lock.
 */
#include "port/win32/atomicFile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace port::win32 {
namespace {

void (*gHook)(AtomicWriteStep) = nullptr;
bool gCommitsFail = false;

void Step(AtomicWriteStep step) {
    if (gHook) gHook(step);
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Temporaries are "<target>.tmp.<pid>.XXXXXX": unique between writers, and the pid tells a
// later writer whether the one that made it is still running.
std::string TemporaryPrefix(const std::string& path) {
    return path + ".tmp.";
}

// Removes the temporaries of this target whose writer has ended.
void RemoveStaleTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path target(path);
    fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Directory entries are compared by file name alone, so the stem leaves out the directory.
    const std::string stem = target.filename().string() + ".tmp.";
    std::error_code ec;
    fs::directory_iterator it(directory, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, stem.size(), stem) != 0) continue;
        const char* digits = name.c_str() + stem.size();
        char* stop = nullptr;
        long pid = std::strtol(digits, &stop, 10);
        // The pid must be positive and end at a dot: "a.tmp.123.Qx81Zp" gives 123, while
        // "a.tmp.old" has no digits and is kept.
        if (stop == digits || *stop != '.' || pid <= 0) continue;
        // Another writer in this process may still be using it.
        if (pid == static_cast<long>(::getpid())) continue;
        // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH means it is
        // gone; a refusal for lack of permission means it is running, so its file is kept.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code removeError;
        fs::remove(it->path(), removeError);
    }
}

void SyncDirectoryOf(const std::string& path) {
    std::filesystem::path target(path);
    std::string directory = target.has_parent_path() ? target.parent_path().string() : ".";
    int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

void SetAtomicWriteHook(void (*hook)(AtomicWriteStep)) {
    gHook = hook;
}

void SetAtomicCommitsFail(bool fail) {
    gCommitsFail = fail;
}

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path) {
    RemoveStaleTemporaries(path);
    std::string pattern = TemporaryPrefix(path) + std::to_string(::getpid()) + ".XXXXXX";
    // mkstemp writes the final name over the X characters, so it needs a writable buffer that ends
    // in a zero byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = ::mkstemp(name.data());
    if (descriptor < 0) return;
    // Keep the permissions of the file being replaced; new files get the usual ones.
    struct stat info;
    // The mask drops the file type bits and keeps the permissions. fchmod is not subject to the
    // umask, so a new file gets exactly 0644.
    mode_t permissions = ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
    ::fchmod(descriptor, permissions);
    file_ = ::fdopen(descriptor, "wb");
    if (!file_) {
        ::close(descriptor);
        ::unlink(name.data());
        return;
    }
    // Set only once the stream is open, so Abandon has a path to remove only when there is a
    // temporary.
    temporaryPath_ = name.data();
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!done_) Abandon();
}

void AtomicFileWriter::Abandon() {
    if (done_) return;
    done_ = true;
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
}

bool AtomicFileWriter::Commit(std::string* error) {
    if (done_) {
        SetError(error, "the write of " + path_ + " has already ended");
        return false;
    }
    if (!file_) {
        done_ = true;
        SetError(error,
                 "cannot create a temporary file for " + path_ + ": " + std::strerror(errno));
        return false;
    }
    bool ok = std::ferror(file_) == 0;
    // The call stands before "&& ok" so that it runs even after an earlier failure; the stream is
    // thus closed in every case.
    ok = std::fflush(file_) == 0 && ok;
    ok = ::fsync(::fileno(file_)) == 0 && ok;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (gCommitsFail) {
        ok = false;
        errno = ENOSPC;
    }
    if (!ok) {
        done_ = true;
        ::unlink(temporaryPath_.c_str());
        SetError(error, "cannot write " + path_);
        return false;
    }
    Step(AtomicWriteStep::kWritten);
    if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        // Copied before unlink, which may change errno.
        std::string reason = std::strerror(errno);
        done_ = true;
        ::unlink(temporaryPath_.c_str());
        SetError(error, "cannot rename to " + path_ + ": " + reason);
        return false;
    }
    done_ = true;
    Step(AtomicWriteStep::kRenamed);
    // The new file is in place; a directory that cannot be synced only leaves the rename's
    // durability to the file system.
    SyncDirectoryOf(path_);
    return true;
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         std::string* error) {
    AtomicFileWriter writer(path);
    if (!writer.File()) return writer.Commit(error);
    const auto* bytes = static_cast<const char*>(data);
    // For 5 bytes the halves are 2 and 3; for 1 byte they are 0 and 1. With size 0 nothing is
    // written, so data may be null.
    std::size_t half = size / 2;
    bool ok = size == 0 || std::fwrite(bytes, 1, half, writer.File()) == half;
    if (ok) {
        // Without the flush the first half could still sit in the stream's buffer when the hook
        // runs. A failure here stays marked on the stream, and Commit finds it with ferror.
        std::fflush(writer.File());
        Step(AtomicWriteStep::kHalfWritten);
    }
    ok = ok &&
         (size == 0 || std::fwrite(bytes + half, 1, size - half, writer.File()) == size - half);
    if (!ok) {
        writer.Abandon();
        SetError(error, "cannot write " + path);
        return false;
    }
    return writer.Commit(error);
}

} // namespace port::win32
