#include "match/rockCabl.h"

#include "platform/core/notBuilt.h"

int ApplyCheatCode(const char*) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "ApplyCheatCode");
    return 0;
}
