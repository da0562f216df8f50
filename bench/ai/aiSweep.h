// The computer riders' sweep (bench_ai --sweep): see aiSweep.cpp.
#pragma once

namespace aisweep {

int Main(int argc, char** argv);

} // namespace aisweep
