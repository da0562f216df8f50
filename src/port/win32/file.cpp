/*
 * Opens, queries, creates and deletes files named by Windows-style paths on a POSIX file system.
 * ResolvePath first turns such a path into a host path, matching existing names without regard to
 * case. OpenFile then chooses a route by mode: plain text reads come from a copy in memory, plain
 * writes go through an atomic writer, and the rest go to fopen. The first two are fopencookie
 * streams whose state lives on the heap until fclose runs the close callback, which is also when
 * written data is committed. The existence checks and DeleteFile build on GetFileAttributes.
 */
#include "port/win32/file.h"

#include "port/win32/atomicFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace port::win32 {

namespace {

// Folds only A to Z, independent of the locale; other bytes, such as those of accented UTF-8
// letters, must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Uses lstat, so a symbolic link counts as present even when its target is gone.
bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The entry of the directory whose name matches ignoring case; empty when none does.
std::string FindEntryIgnoringCase(const std::string& directory, std::string_view name) {
    std::error_code error;
    fs::directory_iterator it(directory.empty() ? fs::path(".") : fs::path(directory), error);
    std::string best;
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string entry = it->path().filename().string();
        // When several entries differ only in case, the smallest in byte order wins, whatever
        // order the directory lists them in: "README" comes before "Readme".
        if (EqualsIgnoringCase(entry, name) && (best.empty() || entry < best)) best = entry;
    }
    return best;
}

// An empty head means a relative path and gets no slash, which would turn it into one from the
// root.
std::string Join(const std::string& head, std::string_view tail) {
    if (head.empty()) return std::string(tail);
    if (head.back() == '/') return head + std::string(tail);
    return head + "/" + std::string(tail);
}

struct ModeInfo {
    char kind = 0; // 'r', 'w' or 'a'
    bool update = false;
    bool binary = false;
    bool valid = false;
    std::string hostMode; // the mode as the host's fopen takes it
};

// Reads the mode without regard to case and ignores letters it does not know. The host mode always
// carries "b": "RT+" gives kind 'r', update set, binary unset and host mode "r+b".
ModeInfo ParseMode(const char* mode) {
    ModeInfo info;
    if (!mode || !*mode) return info;
    char first = static_cast<char>(std::tolower(static_cast<unsigned char>(mode[0])));
    if (first != 'r' && first != 'w' && first != 'a') return info;
    info.kind = first;
    for (const char* c = mode + 1; *c; ++c) {
        char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        if (letter == '+')
            info.update = true;
        else if (letter == 'b')
            info.binary = true;
    }
    info.hostMode = std::string(1, first) + (info.update ? "+" : "") + "b";
    info.valid = true;
    return info;
}

// Text-mode read: the whole file without its carriage returns, served from memory.
struct TextCookie {
    // Positions count in the stripped text: "a\r\nb" is held as 3 bytes, with 'b' at offset 2
    // rather than 3.
    std::string data;
    size_t position = 0;
};

ssize_t TextRead(void* cookie, char* buffer, size_t size) {
    auto* text = static_cast<TextCookie*>(cookie);
    // A seek may have gone past the end; the test keeps the unsigned subtraction from wrapping,
    // and the read then returns 0, which stdio takes as end of file.
    size_t available = text->position < text->data.size() ? text->data.size() - text->position : 0;
    size_t count = std::min(size, available);
    std::memcpy(buffer, text->data.data() + text->position, count);
    text->position += count;
    return static_cast<ssize_t>(count);
}

// Stdio expects the resulting position back through offset. A target before the start is refused
// and leaves the position alone; one past the end is accepted.
int TextSeek(void* cookie, off64_t* offset, int whence) {
    auto* text = static_cast<TextCookie*>(cookie);
    off64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<off64_t>(text->position)
                   : whence == SEEK_END ? static_cast<off64_t>(text->data.size())
                                        : -1;
    if (base < 0) return -1;
    off64_t target = base + *offset;
    if (target < 0) return -1;
    text->position = static_cast<size_t>(target);
    *offset = target;
    return 0;
}

int TextClose(void* cookie) {
    delete static_cast<TextCookie*>(cookie);
    return 0;
}

std::FILE* OpenTextForReading(const std::string& hostPath) {
    std::FILE* file = std::fopen(hostPath.c_str(), "rb");
    if (!file) return nullptr;
    auto* text = new TextCookie;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Drops every carriage return, not just those before a line feed.
        for (size_t i = 0; i < got; ++i)
            if (chunk[i] != '\r') text->data.push_back(chunk[i]);
    }
    // The error flag has to be read before fclose ends the stream. A read error fails the whole
    // open, so a caller does not mistake a partial copy for the file.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        delete text;
        return nullptr;
    }
    cookie_io_functions_t functions = {TextRead, nullptr, TextSeek, TextClose};
    std::FILE* stream = fopencookie(text, "r", functions);
    // The close callback belongs to the stream, so if none was made the state must be freed here.
    if (!stream) delete text;
    return stream;
}

// Replacing write: everything goes to the atomic writer's temporary, committed at the close.
struct ReplaceCookie {
    explicit ReplaceCookie(const std::string& path) : writer(path) {}
    AtomicFileWriter writer;
    bool failed = false;
};

// One short write marks the stream as failed for good; later successful writes do not clear it,
// and the close then abandons the file.
ssize_t ReplaceWrite(void* cookie, const char* buffer, size_t size) {
    auto* replace = static_cast<ReplaceCookie*>(cookie);
    size_t written = std::fwrite(buffer, 1, size, replace->writer.File());
    if (written != size) replace->failed = true;
    return written == 0 && size > 0 ? -1 : static_cast<ssize_t>(written);
}

int ReplaceSeek(void* cookie, off64_t* offset, int whence) {
    auto* replace = static_cast<ReplaceCookie*>(cookie);
    if (fseeko64(replace->writer.File(), *offset, whence) != 0) return -1;
    *offset = ftello64(replace->writer.File());
    return 0;
}

// Stdio flushes its buffer before calling this, so a failed last write is already noted. The
// result reaches the caller through fclose, whose return value is thus the only word on whether
// the commit succeeded.
int ReplaceClose(void* cookie) {
    auto* replace = static_cast<ReplaceCookie*>(cookie);
    bool ok = false;
    if (replace->failed)
        replace->writer.Abandon();
    else
        ok = replace->writer.Commit();
    delete replace;
    return ok ? 0 : -1;
}

std::FILE* OpenReplacing(const std::string& hostPath) {
    auto* replace = new ReplaceCookie(hostPath);
    if (!replace->writer.File()) {
        delete replace;
        return nullptr;
    }
    // There is no read callback, which is why OpenFile sends only modes without "+" here.
    cookie_io_functions_t functions = {nullptr, ReplaceWrite, ReplaceSeek, ReplaceClose};
    std::FILE* stream = fopencookie(replace, "w", functions);
    if (!stream) delete replace;
    return stream;
}

} // namespace

std::string ToHostSeparators(const char* path) {
    std::string result = path ? path : "";
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

// Builds the host path one component at a time. With a directory "data" on disk that holds no
// "maps", "Data\Maps\a.dat" becomes "data/Maps/a.dat": the existing part takes its real spelling,
// and the rest keeps the caller's, so new files can be created under the name asked for.
std::string ResolvePath(const char* path) {
    std::string spelt = ToHostSeparators(path);
    std::string result = !spelt.empty() && spelt[0] == '/' ? "/" : "";
    bool missing = false; // once a component is missing, nothing below it can exist
    size_t start = 0;
    while (start < spelt.size()) {
        size_t end = spelt.find('/', start);
        if (end == std::string::npos) end = spelt.size();
        std::string_view component(spelt.data() + start, end - start);
        start = end + 1;
        // Leading and doubled slashes give empty components, which are dropped.
        if (component.empty()) continue;
        // The exact spelling is tried first, so it wins over entries differing in case and spares
        // a directory scan.
        std::string exact = Join(result, component);
        if (missing || component == "." || component == ".." || Exists(exact)) {
            result = exact;
            continue;
        }
        std::string found = FindEntryIgnoringCase(result, component);
        if (found.empty()) {
            missing = true;
            result = exact;
        } else {
            result = Join(result, found);
        }
    }
    // The loop loses a trailing slash, so it is put back: "saves\" gives "saves/". A path that
    // gets this far has left at least one character in result, so back() is valid.
    if (spelt.size() > 1 && spelt.back() == '/' && result.back() != '/') result += '/';
    return result;
}

bool IsFullPath(const char* path) {
    if (!path) return false;
    // A leading separator names the file system's root: game paths built from a POSIX root
    // directory start "\home\..." and must not get the root prepended a second time.
    if (path[0] == '/' || path[0] == '\\') return true;
    // A colon or a doubled backslash counts wherever it stands in the path, not only at the front.
    for (const char* c = path; *c; ++c) {
        if (*c == ':') return true;
        if (c[0] == '\\' && c[1] == '\\') return true;
    }
    return false;
}

std::FILE* OpenFile(const char* path, const char* mode) {
    ModeInfo info = ParseMode(mode);
    if (!path || !*path || !info.valid) {
        errno = EINVAL;
        return nullptr;
    }
    std::string hostPath = ResolvePath(path);
    struct stat status;
    // Directories are refused up front because fopen can open one for reading on Linux and fail
    // only at the first read. A path that does not exist passes, as it may be about to be created.
    if (::stat(hostPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    // "r" takes the text route, and "w" and "wb" both replace the file at close. "rb", appending
    // and all "+" modes work on the file directly.
    if (info.kind == 'r' && !info.update && !info.binary) return OpenTextForReading(hostPath);
    if (info.kind == 'w' && !info.update) return OpenReplacing(hostPath);
    return std::fopen(hostPath.c_str(), info.hostMode.c_str());
}

// The read-only flag reflects the owner's write bit, whoever runs the program.
// FILE_ATTRIBUTE_NORMAL is returned only when no other flag applies.
DWORD GetFileAttributes(const char* path) {
    if (!path || !*path) return INVALID_FILE_ATTRIBUTES;
    struct stat info;
    if (::stat(ResolvePath(path).c_str(), &info) != 0) return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool FileExists(const char* path) {
    DWORD attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The invalid value needs its own test: in Win32 it has all bits set, so the directory bit alone
// would make a missing path look like a directory.
bool DirectoryExists(const char* path) {
    DWORD attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Directories and missing paths fail at the check, before unlink is tried.
BOOL DeleteFile(const char* path) {
    if (!FileExists(path)) return 0;
    return ::unlink(ResolvePath(path).c_str()) == 0;
}

// Makes a single level: the parent must exist, and a directory that is already there gives 0. The
// process's umask reduces the 0777.
BOOL CreateDirectory(const char* path) {
    if (!path || !*path) return 0;
    return ::mkdir(ResolvePath(path).c_str(), 0777) == 0;
}

} // namespace port::win32
