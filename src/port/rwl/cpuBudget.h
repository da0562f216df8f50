// How many processors this process may actually run on at once: the CPUs of its affinity
// mask and its control group's CPU quota, whichever is smaller. The band workers are sized
// by it, so that a process pinned to one core or held to a share of the machine by its
// container starts no workers that it cannot run.
#pragma once

#include <string>
#include <string_view>

namespace port::rwl {

// Whole CPUs allowed by a cgroup v2 `cpu.max` text ("quota period", or "max period" for no
// limit): 0 when it sets no limit or cannot be read as one. A fractional share is rounded
// down (at least 1): threads that together use up a period's quota early all wait for the
// next period, which is worse for a frame than fewer threads that never wait.
int CpusOfCpuMax(std::string_view text);

// The same for cgroup v1's `cpu.cfs_quota_us` and `cpu.cfs_period_us` texts (a quota of -1
// is no limit).
int CpusOfCfsQuota(std::string_view quota, std::string_view period);

// The smallest limit of the control group named in a `/proc/self/cgroup` text and of the
// groups above it, read from the cgroup file systems below `root` (normally /sys/fs/cgroup):
// v2's cpu.max (also where v2 is mounted as "unified" beside v1) and v1's cpu controller.
// 0 when nothing limits it or nothing can be read.
int CgroupCpuLimit(std::string_view procSelfCgroup, const std::string& root);

// The CPUs a process may use: the affinity count and the quota (0: none), whichever is
// smaller; `fallback` when the affinity count is unknown (0); at least 1.
int UsableCpus(int affinityCpus, int quotaCpus, int fallback);

// UsableCpus for this process and its calling thread, read now.
int UsableCpusOfProcess();

} // namespace port::rwl
