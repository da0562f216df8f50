// Spool pickups: a reel of cable with a hook on top that hands a cycle's side its kinds.
// (Not built yet: spools are not made from levels; Take hands over the kinds and uses and
// marks the spool taken, without its models, sound or message.)
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"
#include "world/base.h"

#include <cstdint>

class Spool : public GameObject {
public:
    Spool(const Vec3& at, int32_t newCableKind, int32_t newHookKind);
    ~Spool() override;

    // Hands over the cable kind, the hook kind and the uses they grant (the smaller of the
    // two); the spool is taken from then on.
    void Take(int32_t* outCableKind, int32_t* outHookKind, int32_t* outUses, int showMessage);

    int32_t taken = 0;
    int32_t cableKind = 0;
    int32_t hookKind = 0;
};

extern IntrusiveList<ListNode> gSpools;
