// mkdata DIR: writes the complete sample data tree of the game into DIR.
#include "writer.h"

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

} // namespace

MkdataWriter::MkdataWriter(const char* name, WriterFunction function) {
    Writers().push_back({name, function});
}

} // namespace mkdata

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: mkdata DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "mkdata: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    auto writers = mkdata::Writers();
    std::sort(writers.begin(), writers.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const auto& w : writers) {
        std::string error;
        if (!w.function(dir, &error)) {
            std::fprintf(stderr, "mkdata: %s: %s\n", w.name, error.c_str());
            return 1;
        }
        std::printf("mkdata: wrote %s\n", w.name);
    }
    return 0;
}
