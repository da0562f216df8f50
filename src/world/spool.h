// Spool pickups: a reel of cable with a hook on top. A rider who hooks one takes it, and that
// side of the cycle fires the spool's kinds for a number of uses; the empty reel stays. Spools
// stop objects and catch cable rays like a short post.
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"
#include "world/base.h"
#include "world/collisionVolumes.h"
#include "world/levelFormat.h"

#include <cstdint>

struct ModelInstance;

class Spool : public GameObject {
public:
    // The level reader (null for a refused record).
    static Spool* CreateFromStream(Stream* stream);
    static Spool* CreateFromRecord(const SpoolRecord& record);
    Spool(const Vec3& at, int32_t newCableKind, int32_t newHookKind);
    ~Spool() override;

    // Hands over the cable kind, the hook kind and the uses they grant (the smaller of the
    // two); the spool is taken from then on. A spool already taken hands over nothing (no
    // uses, no message).
    void Take(int32_t* outCableKind, int32_t* outHookKind, int32_t* outUses, int showMessage);

    void PlaceModel() override;
    int AdjustCableContact(CableSegment* hit, ColliderEntry* entry) override;

    static constexpr int32_t kKindCount = 6;
    static constexpr int32_t kEmptyReelModelKind = 113;

    ModelInstance* spoolModel = nullptr;
    ModelInstance* hookModel = nullptr;
    int32_t reserved = 0;
    int32_t cableKind = 0;
    int32_t hookKind = 0;
    CollisionCylinder body;
    CollisionCylinder catcher;
    int32_t taken = 0;
};

// Uses granted, by hook kind and by cable kind, and the names a pickup shows ("" for kind 0).
extern const int32_t kSpoolHookUses[Spool::kKindCount];
extern const int32_t kSpoolCableUses[Spool::kKindCount];
extern const char* const kSpoolHookNames[Spool::kKindCount];
extern const char* const kSpoolCableNames[Spool::kKindCount];

extern IntrusiveList<ListNode> gSpools;
