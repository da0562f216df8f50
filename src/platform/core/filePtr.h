// A standard file that closes itself.
#pragma once

#include <cstdio>
#include <memory>

// Closing a written file this way drops the close's result: for reading only.
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Closes a written file; true when everything written reached the disk. A data file opened
// for writing replaces the old one only at its close, so a write counts only when this does.
inline bool CloseWrittenFile(FilePtr& file) {
    std::FILE* f = file.release();
    return f && std::fclose(f) == 0;
}
