// The rider skeleton: the parts of every rider model and of every rider animation script, by
// part tag. The rider models hang each part from its parent at the joint offset; the scripts
// pose every part with a rotation about its joint and a translation that is the joint offset
// (the pelvis's also carries the body's lift and sway), because posing replaces a part's own
// transform. Part 14, the chest, is the point the camera follows while a rider gets up.
#pragma once

#include <cstdint>

enum RiderPart : int32_t {
    kRiderPelvis = 0,
    kRiderThighLeft = 1,
    kRiderShinLeft = 2,
    kRiderFootLeft = 3,
    kRiderThighRight = 4,
    kRiderShinRight = 5,
    kRiderFootRight = 6,
    kRiderWaist = 7,
    kRiderUpperArmLeft = 8,
    kRiderForearmLeft = 9,
    kRiderHandLeft = 10,
    kRiderUpperArmRight = 11,
    kRiderForearmRight = 12,
    kRiderHandRight = 13,
    kRiderChest = 14,
    kRiderHead = 15,
    kRiderPartCount = 16,
};

struct RiderJoint {
    const char* name; // the part's name in text scripts
    int32_t parent;   // the part it hangs from; -1 for the model itself
    float offset[3];  // the joint in the parent's space: x right, y forward, z up
};

inline constexpr RiderJoint kRiderSkeleton[kRiderPartCount] = {
    {"pelvis", -1, {0.0f, 0.0f, 0.95f}},
    {"lthigh", kRiderPelvis, {-0.11f, 0.0f, -0.05f}},
    {"lshin", kRiderThighLeft, {0.0f, 0.0f, -0.42f}},
    {"lfoot", kRiderShinLeft, {0.0f, 0.0f, -0.4f}},
    {"rthigh", kRiderPelvis, {0.11f, 0.0f, -0.05f}},
    {"rshin", kRiderThighRight, {0.0f, 0.0f, -0.42f}},
    {"rfoot", kRiderShinRight, {0.0f, 0.0f, -0.4f}},
    {"waist", kRiderPelvis, {0.0f, 0.0f, 0.1f}},
    {"lupperarm", kRiderChest, {-0.27f, 0.0f, 0.28f}},
    {"lforearm", kRiderUpperArmLeft, {0.0f, 0.0f, -0.3f}},
    {"lhand", kRiderForearmLeft, {0.0f, 0.0f, -0.27f}},
    {"rupperarm", kRiderChest, {0.27f, 0.0f, 0.28f}},
    {"rforearm", kRiderUpperArmRight, {0.0f, 0.0f, -0.3f}},
    {"rhand", kRiderForearmRight, {0.0f, 0.0f, -0.27f}},
    {"chest", kRiderWaist, {0.0f, 0.0f, 0.2f}},
    {"head", kRiderChest, {0.0f, 0.0f, 0.34f}},
};
