// mkdata DIR: writes the complete sample data tree of the game into DIR.
// mkdata --install DIR: also writes the registry values of an installation in DIR.
#include "writer.h"

#include "platform/core/settings.h"
#include "port/win32/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace mkdata {
namespace {

struct Entry {
    const char* name;
    WriterFunction function;
};

std::vector<Entry>& Writers() {
    static std::vector<Entry> writers;
    return writers;
}

std::vector<Entry>& FinalWriters() {
    static std::vector<Entry> writers;
    return writers;
}

} // namespace

MkdataWriter::MkdataWriter(const char* name, WriterFunction function) {
    Writers().push_back({name, function});
}

MkdataFinalWriter::MkdataFinalWriter(const char* name, WriterFunction function) {
    FinalWriters().push_back({name, function});
}

} // namespace mkdata

namespace {

// The "System analysis" profile of a mid-range machine (performance rating 114, display
// realism 7).
struct Rating {
    const char* name;
    uint32_t value;
};
constexpr Rating kMidRangeProfile[] = {
    {"Display device", 0},          {"Display device 0 rating", 112}, {"Sound device", 0},
    {"Sound device 0 rating", 100}, {"CD-ROM rating", 100},           {"Clock speed", 200},
    {"Disk rating", 100},           {"Memory rating", 112},           {"Processor rating", 120},
};

// Registry values of an installation of every data group on the hard disk (type 0).
bool Install(const std::filesystem::path& root, std::string* error) {
    // The sounds writer puts the disc's music tracks and its marker file into "cdrom".
    const std::string path = root.string();
    const std::string disc = (root / "cdrom").string();
    bool ok = WriteRegistryString(kGameSettingsKey, "Root directory", path.c_str()) &&
              WriteRegistryString(kGameSettingsKey, "CD-ROM directory", disc.c_str()) &&
              WriteRegistryDword(kGameSettingsKey, "Installation type", 0);
    for (const Rating& rating : kMidRangeProfile) {
        ok = ok && WriteRegistryDword(kSystemAnalysisKey, rating.name, rating.value);
    }
    if (!ok) *error = "cannot write the registry values";
    return ok;
}

// Raise when a writer's output changes; the writers' names are part of the stamp, so a
// writer added or removed refreshes a tree too.
constexpr int kTreeVersion = 5;

template <typename List> std::string VersionStamp(const List& writers) {
    std::string stamp = "mkdata " + std::to_string(kTreeVersion);
    for (const auto& w : writers) stamp += std::string(" ") + w.name;
    return stamp;
}

std::string ReadStamp(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    char buffer[4096];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    return std::string(buffer, n);
}

bool WriteStamp(const std::string& path, const std::string& stamp) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(stamp.data(), 1, stamp.size(), f) == stamp.size();
    return std::fclose(f) == 0 && written;
}

int Usage() {
    std::fprintf(stderr, "usage: mkdata [--install] [--only WRITER] DIR\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool install = false;
    std::string dir;
    std::string only; // --only NAME: that writer alone, over a tree the others wrote
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--install") {
            install = true;
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && dir.empty()) {
            dir = arg;
        } else {
            return Usage();
        }
    }
    if (dir.empty()) return Usage();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "mkdata: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    auto writers = mkdata::Writers();
    std::sort(writers.begin(), writers.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
    auto finalWriters = mkdata::FinalWriters();
    std::sort(finalWriters.begin(), finalWriters.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
    writers.insert(writers.end(), finalWriters.begin(), finalWriters.end());
    if (!only.empty()) {
        for (const auto& w : writers) {
            if (only != w.name) continue;
            std::string error;
            if (!w.function(dir, &error)) {
                std::fprintf(stderr, "mkdata: %s: %s\n", w.name, error.c_str());
                return 1;
            }
            std::printf("mkdata: wrote %s\n", w.name);
            return 0;
        }
        std::fprintf(stderr, "mkdata: no writer %s\n", only.c_str());
        return 2;
    }
    // A tree written by this same set of writers is kept as it is; any other is written anew.
    const std::string stamp = VersionStamp(writers);
    const std::string stampPath = (std::filesystem::path(dir) / "mkdata.version").string();
    if (ReadStamp(stampPath) == stamp) {
        std::printf("mkdata: %s is up to date\n", dir.c_str());
    } else {
        std::filesystem::remove(stampPath, ec);
        for (const auto& w : writers) {
            std::string error;
            if (!w.function(dir, &error)) {
                std::fprintf(stderr, "mkdata: %s: %s\n", w.name, error.c_str());
                return 1;
            }
            std::printf("mkdata: wrote %s\n", w.name);
        }
        if (!WriteStamp(stampPath, stamp)) {
            std::fprintf(stderr, "mkdata: cannot write %s\n", stampPath.c_str());
            return 1;
        }
    }
    if (install) {
        std::filesystem::path root = std::filesystem::absolute(dir, ec);
        std::string error;
        if (ec) {
            error = ec.message();
        } else {
            root = root.lexically_normal();
            if (!root.has_filename()) root = root.parent_path();
        }
        if (!error.empty() || !Install(root, &error)) {
            std::fprintf(stderr, "mkdata: install: %s\n", error.c_str());
            return 1;
        }
        std::printf("mkdata: installed %s (registry %s)\n", root.string().c_str(),
                    port::win32::RegistryFilePath().c_str());
    }
    return 0;
}
