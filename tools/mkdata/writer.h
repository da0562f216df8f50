// The sample data generator is a set of writers; each writes one kind of content into the
// data tree. A writer registers itself with a static MkdataWriter object in its own file.
#pragma once

#include <string>

namespace mkdata {

// Writes its files below dataDir (the root of the tree); returns false with a reason.
using WriterFunction = bool (*)(const std::string& dataDir, std::string* error);

struct MkdataWriter {
    MkdataWriter(const char* name, WriterFunction function);
};

// A writer that reads what the others wrote (it runs the game over the tree): it runs after
// every MkdataWriter, in name order among its kind.
struct MkdataFinalWriter {
    MkdataFinalWriter(const char* name, WriterFunction function);
};

} // namespace mkdata
