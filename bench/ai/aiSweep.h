// The computer riders' sweep (bench_ai --sweep): see aiSweep.cpp.
#pragma once

namespace aisweep {

int Main(int argc, char** argv);
// One match of a sweep, in a process of its own (--sweep-one).
int PlayOneMatch(int argc, char** argv);

} // namespace aisweep
