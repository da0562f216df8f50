#include "generatedArt.h"

#include "writer.h"

#include <cstring>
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

bool RunWriter(const char* name, const std::string& dataDir, std::string* error) {
    for (const Entry& e : Writers())
        if (std::strcmp(e.name, name) == 0) return e.function(dataDir, error);
    *error = std::string("no writer ") + name;
    return false;
}

} // namespace

// The generator's writers linked into this program register here, as they do in the tool.
MkdataWriter::MkdataWriter(const char* name, WriterFunction function) {
    Writers().push_back({name, function});
}

// The view's HUD picture "hud12".
bool WriteHud(const std::string& dataDir, std::string* error);

} // namespace mkdata

namespace testsupport {

bool WriteGeneratedPanelArt(const std::string& root, std::string* error) {
    return mkdata::RunWriter("fonts", root, error) && mkdata::RunWriter("hudArt", root, error) &&
           mkdata::RunWriter("hud", root, error) && mkdata::WriteHud(root, error);
}

} // namespace testsupport
