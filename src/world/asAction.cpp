#include "world/asAction.h"

#include "platform/shell/main.h"
#include "port/rwl/rwl.h"

#include <algorithm>
#include <vector>

using namespace port::rwl;

namespace {

constexpr int kMaxParts = 256;

struct Gather {
    RwlClump* byNumber[kMaxParts] = {};
    int found = 0;
};

RwlClump* FilePartFrame(RwlClump* part, void* data) {
    auto* gather = static_cast<Gather*>(data);
    int number = RwlGetClumpTag(part) & 0x7FFF;
    if (number < kMaxParts) gather->byNumber[number] = part;
    ++gather->found;
    return part;
}

} // namespace

void BuildPartFrameTable(RwlClump* clump) {
    GAME_ASSERT_AT(clump, "RwDebug", 137);
    if (!clump) return;
    FreePartFrameTable(clump);
    Gather gather;
    RwlForEachClumpPart(clump, FilePartFrame, &gather);
    auto* table = new PartFrameTable;
    table->count = std::min(gather.found, kMaxParts);
    table->parts = new RwlClump*[std::size_t(std::max(table->count, 1))];
    std::copy(gather.byNumber, gather.byNumber + table->count, table->parts);
    RwlSetClumpData(clump, table);
}

void FreePartFrameTable(RwlClump* clump) {
    auto* table = static_cast<PartFrameTable*>(RwlGetClumpData(clump));
    if (!table) return;
    delete[] table->parts;
    delete table;
    RwlSetClumpData(clump, nullptr);
}
