// The one way a whole file is replaced: the data goes to a temporary file with a unique name
// next to the target, is flushed and synced, and is renamed over the target; the directory is
// synced after the rename. A reader sees the old file or the new one, never a mix, and a
// failed write removes its temporary and leaves the old file. Temporaries left by a writer
// that was killed are removed by the next write of the same target.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace port::win32 {

// Replaces the file at the host path with the data; false with a reason on failure.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         std::string* error = nullptr);

// The streaming form: write to File(), then Commit. Destroying an uncommitted writer removes
// its temporary and leaves the target as it was.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // The temporary file open for writing; null when it could not be made.
    std::FILE* File() const { return file_; }
    const std::string& TemporaryPath() const { return temporaryPath_; }
    // Flush, sync, close, rename over the target and sync the directory; false with a reason
    // (the temporary is then removed). Only the first call does anything.
    bool Commit(std::string* error = nullptr);
    // Closes and removes the temporary; the target stays as it was.
    void Abandon();

private:
    std::string path_;
    std::string temporaryPath_;
    std::FILE* file_ = nullptr;
    bool done_ = false;
};

// The steps of a write at which the test hook is called.
enum class AtomicWriteStep {
    kHalfWritten, // half of the data is in the temporary (WriteFileAtomically only)
    kWritten,     // all data is in the temporary, synced, not yet renamed
    kRenamed,     // the temporary has replaced the target
};
// Called at each step of every atomic write in this process (null: none); for tests that
// stop a writer between steps.
void SetAtomicWriteHook(void (*hook)(AtomicWriteStep step));
// While set, every commit in this process fails as on a full disk: the temporary is removed
// and the target stays as it was. For tests of the writers' failure paths.
void SetAtomicCommitsFail(bool fail);

} // namespace port::win32
