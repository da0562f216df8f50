// The high-score file reader: a table read back encodes to bytes that read as the same table.
#include "front/panels/highScoreBox.h"
#include "match/frontServices.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<HighScoreEntry> entries;
    if (!DecodeHighScores(data, size, &entries)) return 0;
    const std::vector<uint8_t> bytes = EncodeHighScores(entries);
    std::vector<HighScoreEntry> again;
    if (!DecodeHighScores(bytes.data(), bytes.size(), &again) || again.size() != entries.size())
        std::abort();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (again[i].name != entries[i].name || again[i].score != entries[i].score) std::abort();
    }
    return 0;
}
