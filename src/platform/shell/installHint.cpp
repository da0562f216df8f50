/*
 * Prints to standard error what to run when the game's data cannot be found. Both messages end
 * with the same install command; one names the registry file, the other the unreadable file and
 * gRootDirectory, which is therefore read before shutdown clears it.
 */
#include "platform/shell/installHint.h"

#include "platform/core/devFile.h"
#include "port/win32/registry.h"

#include <atomic>
#include <cstdio>

namespace {

constexpr const char* kInstallCommand =
    "Install the game's data with `mkdata --install DIR`, which writes the data tree and tells "
    "the game where it is (from a build: build/release/mkdata --install build/data; see README).";

} // namespace

void SayRegistryNotSetUp() {
    std::fprintf(stderr, "vesker: the registry %s does not say where the game's data is. %s\n",
                 port::win32::RegistryFilePath().c_str(), kInstallCommand);
}

void SayDataMissing(const char* name) {
    static std::atomic<bool> said{false};
    // exchange returns the old value, so even with several threads just one caller prints.
    if (said.exchange(true)) return;
    std::fprintf(stderr,
                 "vesker: the game's data is missing or incomplete: '%s' cannot be read below %s, "
                 "the game's directory in the registry. %s\n",
                 name ? name : "", gRootDirectory.c_str(), kInstallCommand);
}
