#include "match/rockCabl.h"

#include "platform/core/settings.h"

#include <cstring>

const CheatCode kCheatCodes[8] = {
    {"quibdorn", 0x8000}, {"tarpsin", 0x4000}, {"glomp", 0x2000},  {"wizzle", 0x1000},
    {"snorbelk", 0x800},  {"pifnek", 0x400},   {"vaskrit", 0x200}, {"", 0},
};

int ApplyCheatCode(const char* word) {
    if (!word) return 0;
    for (const CheatCode* code = kCheatCodes; code->word[0]; ++code) {
        if (std::strcmp(word, code->word) == 0) {
            gOptionFlags = uint16_t(gOptionFlags ^ code->optionBit);
            return 1;
        }
    }
    return 0;
}
