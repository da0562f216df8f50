#pragma once

// A block of loopback ports that no other test process on this machine holds while this one
// runs: network tests host and search sessions in it, so tests running side by side never
// find each other's sessions.
namespace testsupport {

// The first port of a block of kPortBlockSize ports, above the system's ephemeral range (so
// no client socket takes one). The block stays this process's until it ends. Returns 0 when
// every block is held.
inline constexpr int kPortBlockSize = 24;
int ReservePortBlock();

// Reserves the block and points this process's network stand-in at it (VESKER_DPLAY_PORT).
// Returns its first port, 0 when every block is held (the setting is then left alone).
int UseOwnPortBlock();

} // namespace testsupport
