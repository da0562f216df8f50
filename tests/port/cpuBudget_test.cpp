// The CPUs the renderer's band workers are sized by: affinity and control-group quota.
#include "port/rwl/cpuBudget.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <pthread.h>
#include <sched.h>

namespace rwl = port::rwl;
namespace fs = std::filesystem;

TEST(CpuBudget, ReadsCgroupQuotasAsWholeCpus) {
    struct Case {
        const char* text;
        int cpus;
    };
    for (const Case& c : {
             Case{"max 100000\n", 0}, // no quota
             Case{"max", 0},
             Case{"100000 100000\n", 1},
             Case{"400000 100000\n", 4},
             Case{"150000 100000\n", 1}, // a share of one and a half: one whole CPU
             Case{"50000 100000\n", 1},  // under one CPU still runs on one
             Case{"200000\n", 2},        // the period left out: 100 ms
             Case{"  800000\t100000  ", 8},
             Case{"", 0}, // unreadable texts set no limit
             Case{"garbage", 0},
             Case{"100000 x", 0},
             Case{"-1 100000", 0},
             Case{"0 100000", 0},
             Case{"100000 0", 0},
             Case{"100000 100000 5", 0},
             Case{"99999999999999999999999 100000", 0},
             Case{"9223372036854775807 1", 2147483647},
         })
        EXPECT_EQ(rwl::CpusOfCpuMax(c.text), c.cpus) << '"' << c.text << '"';

    EXPECT_EQ(rwl::CpusOfCfsQuota("-1\n", "100000\n"), 0);
    EXPECT_EQ(rwl::CpusOfCfsQuota("300000\n", "100000\n"), 3);
    EXPECT_EQ(rwl::CpusOfCfsQuota("25000", "100000"), 1);
    EXPECT_EQ(rwl::CpusOfCfsQuota("", "100000"), 0);
    EXPECT_EQ(rwl::CpusOfCfsQuota("300000", "junk"), 0);
}

TEST(CpuBudget, TakesTheSmallerOfAffinityAndQuotaAndAtLeastOne) {
    struct Case {
        int affinity, quota, fallback, cpus;
    };
    for (const Case& c : {
             Case{1, 0, 15, 1},   // pinned to one core, no quota
             Case{15, 0, 15, 15}, // free
             Case{15, 2, 15, 2},  // a container's quota
             Case{2, 8, 15, 2},   // pinned inside a larger quota
             Case{0, 0, 15, 15},  // affinity unknown: the machine's count
             Case{0, 3, 15, 3},
             Case{0, 0, 0, 1}, // nothing known
             Case{0, 4, 0, 4},
         })
        EXPECT_EQ(rwl::UsableCpus(c.affinity, c.quota, c.fallback), c.cpus)
            << c.affinity << " " << c.quota << " " << c.fallback;
}

namespace {

// A cgroup file tree in a temporary directory.
class CgroupTree : public ::testing::Test {
protected:
    void Write(const std::string& path, const std::string& text) {
        const fs::path file = fs::path(root_) / path.substr(1);
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    int Limit(const std::string& procSelfCgroup) const {
        return rwl::CgroupCpuLimit(procSelfCgroup, root_);
    }
    std::string root_ = testsupport::MakeTempDir("cgroup");
};

} // namespace

TEST_F(CgroupTree, V2TakesTheSmallestQuotaOfTheGroupAndThoseAbove) {
    EXPECT_EQ(Limit("0::/game/match\n"), 0); // no files: no limit
    Write("/game/match/cpu.max", "max 100000\n");
    EXPECT_EQ(Limit("0::/game/match\n"), 0);
    Write("/game/cpu.max", "300000 100000\n");
    EXPECT_EQ(Limit("0::/game/match\n"), 3);
    Write("/game/match/cpu.max", "600000 100000\n");
    EXPECT_EQ(Limit("0::/game/match/\n"), 3); // a parent's quota limits its children
    Write("/game/match/cpu.max", "200000 100000\n");
    EXPECT_EQ(Limit("0::/game/match"), 2);
    // A container sees its own group as the root of the tree.
    Write("/cpu.max", "100000 100000\n");
    EXPECT_EQ(Limit("0::/\n"), 1);
    // A path from outside the namespace is not followed: only the tree's root is read.
    EXPECT_EQ(Limit("0::/../../elsewhere\n"), 1);
}

TEST_F(CgroupTree, V1QuotaAndV2MountedBesideIt) {
    // v1, a controller mounted under either name, the group's path possibly not there (a
    // container of v1 mounts its own group at the controller's root).
    Write("/cpu,cpuacct/cpu.cfs_quota_us", "200000\n");
    Write("/cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    const std::string v1 = "12:memory:/a\n4:cpu,cpuacct:/docker/abc\n1:name=systemd:/x\n";
    EXPECT_EQ(Limit(v1), 2);
    Write("/cpu,cpuacct/docker/cpu.cfs_quota_us", "-1\n");
    Write("/cpu,cpuacct/docker/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(Limit(v1), 2);
    // A controller list that only starts with the name is another controller.
    EXPECT_EQ(Limit("4:cpuset:/docker/abc\n"), 0);
    // Hybrid: v2 as "unified" beside v1; the smaller limit wins.
    Write("/unified/docker/abc/cpu.max", "100000 100000\n");
    EXPECT_EQ(Limit(v1 + "0::/docker/abc\n"), 1);
    // Lines that are not lines of the file are passed over.
    EXPECT_EQ(Limit("nonsense\n::\n\n0:\n"), 0);
}

TEST(CpuBudget, AThreadPinnedToOneCpuMayUseOne) {
    cpu_set_t saved;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof saved, &saved), 0);
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &saved)) ++first;
    ASSERT_LT(first, CPU_SETSIZE);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    const int pinned = rwl::UsableCpusOfProcess();
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof saved, &saved), 0);
    EXPECT_EQ(pinned, 1);
    EXPECT_LE(rwl::UsableCpusOfProcess(), CPU_COUNT(&saved));
}
