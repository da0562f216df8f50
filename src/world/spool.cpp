#include "world/spool.h"

#include "platform/core/notBuilt.h"
#include "platform/shell/main.h"

IntrusiveList<ListNode> gSpools;

namespace {

// Launches granted by hook kind and by cable kind.
constexpr int32_t kUsesByHook[6] = {99999, 5, 1, 1, 1, 1};
constexpr int32_t kUsesByCable[6] = {99999, 8, 8, 3, 15, 8};

} // namespace

Spool::Spool(const Vec3& at, int32_t newCableKind, int32_t newHookKind) {
    tag = MakeObjectTag("spoo");
    position = at;
    cableKind = (newCableKind >= 0 && newCableKind < 6) ? newCableKind : 0;
    hookKind = (newHookKind >= 0 && newHookKind < 6 && newHookKind != 3) ? newHookKind : 0;
    gSpools.Append(this);
}

Spool::~Spool() {
    gSpools.Remove(this);
}

void Spool::Take(int32_t* outCableKind, int32_t* outHookKind, int32_t* outUses, int) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "Spool::Take");
    GAME_ASSERT_AT(!taken, "spool", 214);
    *outCableKind = cableKind;
    *outHookKind = hookKind;
    int32_t hookUses = kUsesByHook[hookKind];
    int32_t cableUses = kUsesByCable[cableKind];
    *outUses = hookUses < cableUses ? hookUses : cableUses;
    taken = 1;
}
