// Bomb dispensers: make bombs of one kind at one place, either presenting each on top of
// the model until a rider pulls it away, or arming and throwing it out within a spread.
#pragma once

#include "world/base.h"
#include "world/levelFormat.h"

#include <cstdint>

class Bomb;
struct ModelInstance;

class BombDispenser : public GameObject {
public:
    // The level reader (null for a refused record); a kind-2 harpoon turret hands its
    // dispenser record to CreateFromRecord.
    static BombDispenser* CreateFromStream(Stream* stream);
    static BombDispenser* CreateFromRecord(const DispenserRecord& record);
    ~BombDispenser() override;

    // A new bomb (or the one held); null while gBombCount is at the cap.
    Bomb* Dispense(uint32_t salt);
    // Lets the held bomb go; the countdown to the next one restarts.
    void ReleaseBomb();

    void Update() override;
    void PlaceModel() override;

    int32_t IsLaunching() const { return (mode & kModeLaunching) != 0; }

    static constexpr int32_t kModeLaunching = 0x2;
    static constexpr int32_t kModeFirstDelay = 0x40000000;
    static constexpr int32_t kModeLaunchValues = int32_t(0x80000000u);

    ModelInstance* model = nullptr;
    Bomb* heldBomb = nullptr;
    int32_t bombKind = 0;
    int32_t count = 0;
    int32_t interval = 0;
    int32_t firstDelay = 0;
    int32_t mode = 0;
    int32_t fuse = -1;
    float launchSpeed = 10.0f;
    float elevation = 60.0f;
    float spread = 180.0f;
    int32_t remaining = 0;
    int32_t countdown = 0;

private:
    BombDispenser() = default;
    void Init();
};

inline constexpr int32_t kDispenserModelKind = 127;
inline constexpr int32_t kMaxPreloadedDispensers = 8;

extern IntrusiveList<ListNode> gDispensers;
extern int32_t gDispenserCount;

// Warms up the models of the dispensers' bombs before play (at most 8 dispensers).
void PreloadDispenserModels();
