#include "support/portBlock.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace testsupport {

namespace {

constexpr int kFirstPort = 61000;
constexpr int kBlocks = (65500 - kFirstPort) / kPortBlockSize;

} // namespace

int ReservePortBlock() {
    static int reserved = 0;
    if (reserved) return reserved;
    // A lock file per block; the lock goes with the process, however it ends. Start the
    // search at a place of this process's own so that parallel starts rarely contend.
    const int start = int(getpid() % kBlocks);
    for (int i = 0; i < kBlocks; ++i) {
        const int block = (start + i) % kBlocks;
        const std::string path = "/tmp/vesker-test-ports-" + std::to_string(block) + ".lock";
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            reserved = kFirstPort + block * kPortBlockSize; // fd stays open: the lock is held
            return reserved;
        }
        close(fd);
    }
    return 0;
}

int UseOwnPortBlock() {
    const int port = ReservePortBlock();
    if (port) setenv("VESKER_DPLAY_PORT", std::to_string(port).c_str(), 1);
    return port;
}

} // namespace testsupport
