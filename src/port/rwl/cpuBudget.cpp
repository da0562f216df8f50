#include "port/rwl/cpuBudget.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <thread>

#include <sched.h>

namespace port::rwl {

namespace {

std::string_view Trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// A whole decimal number and nothing else; false for anything else or out of range.
bool Number(std::string_view s, std::int64_t* out) {
    s = Trimmed(s);
    if (s.empty()) return false;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), *out);
    return error == std::errc() && end == s.data() + s.size();
}

int CpusOfShare(std::int64_t quota, std::int64_t period) {
    if (quota <= 0 || period <= 0) return 0; // not a limit the kernel would set
    return int(std::clamp<std::int64_t>(quota / period, 1, INT_MAX));
}

// The start of a small text file, or nothing when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char buffer[4096];
    in.read(buffer, sizeof buffer);
    text->assign(buffer, std::size_t(in.gcount()));
    return !in.bad();
}

// Each of the group's own directory and those above it, deepest first, each as the path
// below the mount ("" is the mount's own directory). A path that is not plain (not absolute,
// or with a ".." from outside the namespace) gives the mount's directory alone.
template <typename Visit> void ForEachGroupUp(std::string_view path, Visit visit) {
    path = Trimmed(path);
    const bool plain = !path.empty() && path.front() == '/' && path.find("..") == path.npos;
    if (plain) {
        while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        while (path.size() > 1) {
            visit(std::string(path));
            path = path.substr(0, path.rfind('/'));
        }
    }
    visit(std::string());
}

int Smaller(int limit, int other) {
    if (other <= 0) return limit;
    return limit <= 0 ? other : std::min(limit, other);
}

bool HasController(std::string_view list, std::string_view name) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (list.substr(0, comma) == name) return true;
        if (comma == list.npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace

int CpusOfCpuMax(std::string_view text) {
    text = Trimmed(text);
    const std::size_t space = text.find_first_of(" \t");
    const std::string_view quota = text.substr(0, space);
    // The period may be left out; the kernel's default is 100 ms.
    std::int64_t q = 0, period = 100000;
    if (space != text.npos && !Number(text.substr(space), &period)) return 0;
    if (quota == "max" || !Number(quota, &q)) return 0;
    return CpusOfShare(q, period);
}

int CpusOfCfsQuota(std::string_view quota, std::string_view period) {
    std::int64_t q = 0, p = 0;
    if (!Number(quota, &q) || !Number(period, &p)) return 0;
    return CpusOfShare(q, p);
}

int CgroupCpuLimit(std::string_view procSelfCgroup, const std::string& root) {
    int limit = 0;
    std::string text;
    while (!procSelfCgroup.empty()) {
        const std::size_t newline = procSelfCgroup.find('\n');
        const std::string_view line = procSelfCgroup.substr(0, newline);
        procSelfCgroup.remove_prefix(newline == procSelfCgroup.npos ? procSelfCgroup.size()
                                                                    : newline + 1);
        // "hierarchy:controllers:path"; v2's unified hierarchy is "0::path".
        const std::size_t first = line.find(':');
        const std::size_t second = first == line.npos ? line.npos : line.find(':', first + 1);
        if (second == line.npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        if (line.substr(0, first) == "0" && controllers.empty()) {
            // Mounted at the root alone, or beside v1's controllers as "unified".
            for (const char* mount : {"", "/unified"}) {
                ForEachGroupUp(path, [&](const std::string& group) {
                    if (ReadSmallFile(root + mount + group + "/cpu.max", &text))
                        limit = Smaller(limit, CpusOfCpuMax(text));
                });
            }
        } else if (HasController(controllers, "cpu")) {
            for (const char* mount : {"/cpu", "/cpu,cpuacct", "/cpuacct,cpu"}) {
                ForEachGroupUp(path, [&](const std::string& group) {
                    std::string quota, period;
                    const std::string dir = root + mount + group;
                    if (ReadSmallFile(dir + "/cpu.cfs_quota_us", &quota) &&
                        ReadSmallFile(dir + "/cpu.cfs_period_us", &period))
                        limit = Smaller(limit, CpusOfCfsQuota(quota, period));
                });
            }
        }
    }
    return limit;
}

int UsableCpus(int affinityCpus, int quotaCpus, int fallback) {
    int cpus = affinityCpus > 0 ? affinityCpus : fallback;
    if (quotaCpus > 0) cpus = cpus > 0 ? std::min(cpus, quotaCpus) : quotaCpus;
    return std::max(cpus, 1);
}

int UsableCpusOfProcess() {
    int affinity = 0;
    // The mask may be larger than cpu_set_t on a large machine: grown until it fits.
    for (int size = CPU_SETSIZE; size <= (1 << 16) && affinity == 0; size *= 2) {
        cpu_set_t* set = CPU_ALLOC(std::size_t(size));
        if (!set) break;
        const std::size_t bytes = CPU_ALLOC_SIZE(std::size_t(size));
        CPU_ZERO_S(bytes, set);
        const bool known = sched_getaffinity(0, bytes, set) == 0;
        if (known) affinity = CPU_COUNT_S(bytes, set);
        CPU_FREE(set);
        if (!known && errno != EINVAL) break;
    }
    std::string cgroups;
    const int quota = ReadSmallFile("/proc/self/cgroup", &cgroups)
                          ? CgroupCpuLimit(cgroups, "/sys/fs/cgroup")
                          : 0;
    return UsableCpus(affinity, quota, int(std::thread::hardware_concurrency()));
}

} // namespace port::rwl
