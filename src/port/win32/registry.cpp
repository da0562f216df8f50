/*
 * Keeps a registry in memory as a map of keys and mirrors it in a text file. A call that reads or
 * changes keys locks the one store, refreshes it if the file has changed, resolves its handle to a
 * path and looks that path up. A change is written to the file at once, or at the last End of a
 * batch; when the write fails, memory goes back to what the file holds. Handles hold paths, not
 * references to keys, so they outlive a reload. The helpers that take the store expect the caller
 * to hold its lock, which is not recursive.
 */
#include "port/win32/registry.h"

#include "port/byteOrder.h"
#include "port/win32/atomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace port::win32 {

struct RegistryKey {
    std::string path; // canonical, e.g. "HKEY_LOCAL_MACHINE\Software\Halvane"
    REGSAM access;
};

namespace {

// A registry file past this size is refused rather than read into memory.
constexpr std::uintmax_t kMaxFileBytes = 16u * 1024u * 1024u;
constexpr DWORD kMaxValueBytes = 1u * 1024u * 1024u;

// An empty name is the key's default value, written as @ in the file. The data is kept as raw
// bytes, so a string's closing zero is part of it.
struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::string name; // as first written
    std::vector<Value> values;
};

// The shared state, guarded by the lock. The time and size are those of the file as last read or
// written, -1 when there is none to compare with; a difference shows that another program wrote
// the file.
struct Store {
    std::mutex lock;
    std::string path;
    bool loaded = false;
    bool broken = false; // the file could not be read: never overwrite it
    std::int64_t mtime = -1;
    std::int64_t size = -1;
    std::map<std::string, Key> keys; // by lower-case path
    std::set<RegistryKey*> handles;
    int batchDepth = 0; // open BeginRegistryBatch calls: writes wait for the last End
    bool dirty = false; // changes made during a batch that the file does not hold yet
};

// Never destroyed: the exit routine saves settings after static destructors ran.
Store& GetStore() {
    static Store* store = new Store;
    return *store;
}

// Folds ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 letters, must
// match exactly.
std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Joins a parent path and a subkey, dropping empty components.
std::string JoinPath(const std::string& parent, const char* subKey) {
    std::string out = parent;
    if (!subKey) return out;
    std::string part;
    // The closing zero counts as a separator too, so the last component is added before the loop
    // ends. Parent "A" with "\B\\C\" gives "A\B\C".
    for (const char* p = subKey;; ++p) {
        if (*p == '\\' || *p == '\0') {
            if (!part.empty()) {
                if (!out.empty()) out += '\\';
                out += part;
            }
            part.clear();
            if (*p == '\0') break;
        } else {
            part += *p;
        }
    }
    return out;
}

// Null tells the caller that the key is no root and must be looked for among the open handles.
const char* RootName(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (key == HKEY_USERS) return "HKEY_USERS";
    return nullptr;
}

bool StatFile(const std::string& path, std::int64_t& mtime, std::int64_t& size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    size = static_cast<std::int64_t>(st.st_size);
    return true;
}

// --- reading the file

int HexDigit(char c) {
    return (c >= '0' && c <= '9')   ? c - '0'
           : (c >= 'a' && c <= 'f') ? c - 'a' + 10
           : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                    : -1;
}

bool ParseHexBytes(const std::string& text, std::vector<BYTE>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        int value = 0;
        int digits = 0;
        // Up to three digits are read so that a byte with too many is noticed: "0a,ff" gives 10
        // and 255, while "123" is refused. An empty list is valid and gives no bytes.
        while (i < text.size() && digits < 3) {
            int d = HexDigit(text[i]);
            if (d < 0) break;
            value = value * 16 + d;
            ++digits;
            ++i;
        }
        if (digits == 0 || digits > 2) return false;
        out.push_back(static_cast<BYTE>(value));
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i < text.size()) {
            if (text[i] != ',') return false;
            ++i;
        }
        if (out.size() > kMaxValueBytes) return false;
    }
    return true;
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the closing quote.
bool ParseQuoted(const std::string& text, std::size_t& pos, std::string& out) {
    out.clear();
    if (pos >= text.size() || text[pos] != '"') return false;
    ++pos;
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == '"') return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= text.size()) return false;
        char e = text[pos++];
        switch (e) {
        case '\\':
            out += '\\';
            break;
        case '"':
            out += '"';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            int high = pos + 2 <= text.size() ? HexDigit(text[pos]) : -1;
            int low = pos + 2 <= text.size() ? HexDigit(text[pos + 1]) : -1;
            if (high < 0 || low < 0) return false;
            out += static_cast<char>(high * 16 + low);
            pos += 2;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

// Turns one line into a value according to what follows the equals sign. The line must not be
// empty, which LoadFile ensures by skipping blank ones. On failure the value may be half filled,
// so the caller has to drop it.
bool ParseValueLine(const std::string& line, Value& value) {
    std::size_t pos = 0;
    if (line[0] == '@') {
        value.name.clear();
        pos = 1;
    } else if (!ParseQuoted(line, pos, value.name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=') return false;
    std::string rest = line.substr(pos + 1);
    if (!rest.empty() && rest[0] == '"') {
        std::size_t p = 0;
        std::string text;
        if (!ParseQuoted(rest, p, text) || p != rest.size()) return false;
        value.type = REG_SZ;
        value.data.assign(text.begin(), text.end());
        // The file leaves out the closing zero of a string: "ab" becomes three bytes here, and
        // FormatValue takes the zero off again.
        value.data.push_back(0);
        return true;
    }
    if (rest.compare(0, 6, "dword:") == 0) {
        std::string digits = rest.substr(6);
        // Eight hex digits fill 32 bits, so more would overflow; fewer are fine: dword:1f is 31,
        // stored as the bytes 1f 00 00 00.
        if (digits.empty() || digits.size() > 8) return false;
        DWORD v = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) return false;
            v = v * 16 + static_cast<DWORD>(d);
        }
        value.type = REG_DWORD;
        value.data.assign(4, 0);
        WriteLe32(value.data.data(), v);
        return true;
    }
    if (rest.compare(0, 4, "hex:") == 0) {
        value.type = REG_BINARY;
        return ParseHexBytes(rest.substr(4), value.data);
    }
    if (rest.compare(0, 4, "hex(") == 0) {
        std::size_t close = rest.find("):");
        // The type has 1 to 8 hex digits starting at index 4, so the closing bracket lies at 5 to
        // 12; in "hex(7):" it is at 5.
        if (close == std::string::npos || close <= 4 || close > 12) return false;
        DWORD type = 0;
        for (std::size_t i = 4; i < close; ++i) {
            int d = HexDigit(rest[i]);
            if (d < 0) return false;
            type = type * 16 + static_cast<DWORD>(d);
        }
        value.type = type;
        return ParseHexBytes(rest.substr(close + 2), value.data);
    }
    return false;
}

// Stores the value; false when the key already held it unchanged.
bool SetValue(Key& key, Value value) {
    // Names match without regard to case, and a match keeps its first spelling and its place. When
    // the file lists a name twice under a key, the later line wins.
    std::string lower = Lower(value.name);
    for (Value& v : key.values) {
        if (Lower(v.name) == lower) {
            if (v.type == value.type && v.data == value.data) return false;
            v.type = value.type;
            v.data = std::move(value.data);
            return true;
        }
    }
    key.values.push_back(std::move(value));
    return true;
}

// Finds or makes the key together with its parents. The reference stays good when more keys are
// added, because std::map does not move its elements; LoadFile relies on this for its current key.
// A reload clears the map and so ends it.
Key& EnsureKey(Store& s, const std::string& path) {
    std::string lower = Lower(path);
    auto it = s.keys.find(lower);
    if (it != s.keys.end()) return it->second;
    // Parents exist whenever a child does.
    std::size_t cut = path.rfind('\\');
    if (cut != std::string::npos) EnsureKey(s, path.substr(0, cut));
    Key& key = s.keys[lower];
    key.name = path;
    return key;
}

void LoadFile(Store& s) {
    s.keys.clear();
    s.broken = false;
    s.mtime = s.size = -1;
    std::error_code ec;
    // A missing file is a normal empty registry, not a broken one; the first save creates it.
    if (!std::filesystem::exists(s.path, ec)) return;
    std::uintmax_t bytes = std::filesystem::file_size(s.path, ec);
    if (ec || bytes > kMaxFileBytes) {
        std::fprintf(stderr, "registry: %s is unreadable or too large; settings are not kept\n",
                     s.path.c_str());
        // The stamp stays at -1 here, so a later refresh that finds the file tries to read it
        // again; until that works, SaveFile refuses to write over it.
        s.broken = true;
        return;
    }
    std::ifstream in(s.path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "registry: cannot read %s; settings are not kept\n", s.path.c_str());
        s.broken = true;
        return;
    }
    // The stamp is taken before the lines are read, so a write that comes during the reading shows
    // up as a change at the next refresh.
    StatFile(s.path, s.mtime, s.size);
    std::string line;
    std::string pending;
    Key* current = nullptr;
    int lineNumber = 0;
    int bad = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A trailing backslash outside a string continues a hex list on the next line.
        if (!line.empty() && line.back() == '\\' && line.find('=') != std::string::npos &&
            line.find("=\"") == std::string::npos) {
            line.pop_back();
            pending += line;
            continue;
        }
        if (!pending.empty()) {
            std::size_t start = line.find_first_not_of(" \t");
            line = pending + (start == std::string::npos ? "" : line.substr(start));
            pending.clear();
        }
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == ';') continue;
        line = line.substr(start);
        if (line[0] == '[') {
            std::size_t close = line.rfind(']');
            std::string path =
                close == std::string::npos ? "" : JoinPath("", line.substr(1, close - 1).c_str());
            if (path.empty()) {
                // Without a current key the values that follow are skipped instead of landing in
                // the key before.
                current = nullptr;
                ++bad;
                continue;
            }
            current = &EnsureKey(s, path);
            continue;
        }
        Value value;
        if (!current || !ParseValueLine(line, value)) {
            if (bad++ == 0)
                std::fprintf(stderr, "registry: %s line %d is not understood; it is skipped\n",
                             s.path.c_str(), lineNumber);
            continue;
        }
        SetValue(*current, std::move(value));
    }
}

// --- writing the file

std::string Quote(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so that bytes from 0x80 up are not taken for control characters; they are written
    // as they are.
    for (unsigned char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string HexList(const std::vector<BYTE>& data) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%02x", i ? "," : "", data[i]);
        out += buf;
    }
    return out;
}

std::string FormatValue(const Value& v) {
    std::string out = v.name.empty() ? "@" : Quote(v.name);
    out += '=';
    // Quoted text can stand only for a string with a single zero at its very end. Data such as 61
    // 00 62 00, or no data at all, is written as a hex list with its type instead, so the exact
    // bytes come back on loading.
    bool plainString = v.type == REG_SZ && !v.data.empty() && v.data.back() == 0 &&
                       std::memchr(v.data.data(), 0, v.data.size() - 1) == nullptr;
    if (plainString) {
        out += Quote(std::string(v.data.begin(), v.data.end() - 1));
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        char buf[16];
        DWORD d = ReadLe32(v.data.data());
        std::snprintf(buf, sizeof buf, "dword:%08x", d);
        out += buf;
    } else if (v.type == REG_BINARY) {
        out += "hex:" + HexList(v.data);
    } else {
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
        out += buf + HexList(v.data);
    }
    return out;
}

bool SaveFile(Store& s) {
    if (s.broken) return false;
    std::ostringstream text;
    text << "; Vesker registry\n";
    for (auto it = s.keys.begin(); it != s.keys.end(); ++it) {
        const Key& key = it->second;
        // A key without values that has subkeys is implied by them.
        auto next = std::next(it);
        // The map is sorted, so a child often follows its parent directly. A sibling "a b" sorts
        // between "a" and "a\c", as a space comes before a backslash; then "a" is written as an
        // empty section, which loads back as the same key. The size test comes first to keep the
        // index below in range.
        bool hasChild = next != s.keys.end() && next->first.size() > it->first.size() &&
                        next->first.compare(0, it->first.size(), it->first) == 0 &&
                        next->first[it->first.size()] == '\\';
        if (key.values.empty() && hasChild) continue;
        text << "\n[" << key.name << "]\n";
        for (const Value& v : key.values) text << FormatValue(v) << '\n';
    }
    std::string body = text.str();
    std::filesystem::path target(s.path);
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    if (!WriteFileAtomically(s.path, body.data(), body.size())) return false;
    // Without the new stamp the next refresh would take this write for a foreign change and read
    // the file back.
    StatFile(s.path, s.mtime, s.size);
    return true;
}

// Brings the store up to date with the file (the path may change between runs of tests,
// and another program may have written it).
void Refresh(Store& s) {
    // Changes of an open batch are newer than the file.
    if (s.dirty) return;
    std::string path = RegistryFilePath();
    std::int64_t mtime = -1, size = -1;
    bool exists = StatFile(path, mtime, size);
    // Loads on first use, for a new path, when time or size differ, and when a file that was there
    // has gone; in that last case the store becomes empty.
    if (!s.loaded || path != s.path || (exists && (mtime != s.mtime || size != s.size)) ||
        (!exists && s.mtime != -1)) {
        s.path = path;
        s.loaded = true;
        LoadFile(s);
    }
}

// Resolves a handle to its key path; empty when the handle is not valid.
bool PathOf(Store& s, HKEY key, std::string& path) {
    if (const char* root = RootName(key)) {
        path = root;
        return true;
    }
    // The set is checked before the pointer is followed, so a handle that is not in it is refused
    // without being read.
    if (!key || s.handles.count(key) == 0) return false;
    path = key->path;
    return true;
}

HKEY NewHandle(Store& s, const std::string& path, REGSAM access) {
    HKEY h = new RegistryKey{path, access};
    s.handles.insert(h);
    return h;
}

} // namespace

std::string RegistryFilePath() {
    // This variable names the whole file and wins; the others only give the directory. An empty
    // variable counts as unset: with just HOME=/h the file lies below /h/.config.
    if (const char* env = std::getenv("VESKER_REGISTRY"); env && *env) return env;
    std::string path;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        path.append(xdg);
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        path.append(home);
        path.append("/.config");
    } else {
        path.append(".");
    }
    path.append("/vesker/registry.reg");
    return path;
}

LONG RegCreateKeyEx(HKEY parent, const char* subKey, DWORD, const char*, DWORD, REGSAM access,
                    void*, HKEY* result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Store& s = GetStore();
    std::lock_guard<std::mutex> hold(s.lock);
    Refresh(s);
    std::string base;
    if (!PathOf(s, parent, base)) return ERROR_INVALID_HANDLE;
    std::string path = JoinPath(base, subKey);
    bool exists = s.keys.count(Lower(path)) != 0;
    if (!exists) {
        if (s.broken) return ERROR_CANTWRITE;
        // The whole map is copied because one call may add several keys: creating A\B\C can add A
        // and A\B as well. Putting the copy back undoes them all.
        std::map<std::string, Key> before = s.keys;
        EnsureKey(s, path);
        if (s.batchDepth > 0) {
            s.dirty = true;
        } else if (!SaveFile(s)) {
            s.keys = std::move(before);
            return ERROR_CANTWRITE;
        }
    }
    if (disposition) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = NewHandle(s, path, access);
    return ERROR_SUCCESS;
}

LONG RegOpenKeyEx(HKEY parent, const char* subKey, DWORD, REGSAM access, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Store& s = GetStore();
    std::lock_guard<std::mutex> hold(s.lock);
    Refresh(s);
    std::string base;
    if (!PathOf(s, parent, base)) return ERROR_INVALID_HANDLE;
    std::string path = JoinPath(base, subKey);
    // The root keys always exist.
    if (path != base || !RootName(parent)) {
        if (s.keys.count(Lower(path)) == 0) return ERROR_FILE_NOT_FOUND;
    }
    *result = NewHandle(s, path, access);
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    if (data && !size) return ERROR_INVALID_PARAMETER;
    Store& s = GetStore();
    std::lock_guard<std::mutex> hold(s.lock);
    Refresh(s);
    std::string path;
    if (!PathOf(s, key, path)) return ERROR_INVALID_HANDLE;
    auto it = s.keys.find(Lower(path));
    if (it == s.keys.end()) return ERROR_FILE_NOT_FOUND;
    std::string lower = Lower(name ? name : "");
    for (const Value& v : it->second.values) {
        if (Lower(v.name) != lower) continue;
        if (type) *type = v.type;
        DWORD needed = static_cast<DWORD>(v.data.size());
        if (!size) return ERROR_SUCCESS;
        // A buffer that is too small gets no data, only the needed size: for a 4-byte value, a
        // size of 2 becomes 4 with ERROR_MORE_DATA. Without a buffer the size alone is reported,
        // so a caller can ask first.
        if (data && *size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (data && needed) std::memcpy(data, v.data.data(), needed);
        *size = needed;
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegSetValueEx(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if ((size && !data) || size > kMaxValueBytes) return ERROR_INVALID_PARAMETER;
    Store& s = GetStore();
    std::lock_guard<std::mutex> hold(s.lock);
    Refresh(s);
    std::string path;
    if (!PathOf(s, key, path)) return ERROR_INVALID_HANDLE;
    // The root test comes first because a root has no RegistryKey made by NewHandle to read the
    // access from; writing to a root needs no right.
    if (!RootName(key) && !(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (s.broken) return ERROR_CANTWRITE;
    // The key may have gone from the file since the handle was opened; it is made again here.
    Key& target = EnsureKey(s, path);
    Value value;
    value.name = name ? name : "";
    value.type = type;
    if (size) value.data.assign(data, data + size);
    // Keep what was there so that a failed save leaves memory and file in agreement.
    std::vector<Value> before = target.values;
    if (!SetValue(target, std::move(value))) return ERROR_SUCCESS;
    if (s.batchDepth > 0) {
        s.dirty = true;
    } else if (!SaveFile(s)) {
        target.values = std::move(before);
        return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

void BeginRegistryBatch() {
    Store& s = GetStore();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.batchDepth == 0) Refresh(s);
    ++s.batchDepth;
}

bool EndRegistryBatch() {
    Store& s = GetStore();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.batchDepth == 0) return true;
    // Inner Ends only count down, and a batch without changes writes nothing; after two Begins it
    // is the second End that saves.
    if (--s.batchDepth > 0 || !s.dirty) return true;
    // Cleared before saving: if the save fails, a flag still set would keep Refresh from reading
    // the file again.
    s.dirty = false;
    if (SaveFile(s)) return true;
    // The file keeps what it had; memory follows it again at the next refresh.
    s.loaded = false;
    return false;
}

LONG RegCloseKey(HKEY key) {
    if (RootName(key)) return ERROR_SUCCESS;
    Store& s = GetStore();
    std::lock_guard<std::mutex> hold(s.lock);
    // Only a handle found in the set is deleted; null and unknown ones get ERROR_INVALID_HANDLE.
    if (!key || s.handles.erase(key) == 0) return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

} // namespace port::win32
