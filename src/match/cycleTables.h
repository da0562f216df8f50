// The per-type tables of the rocket cycles: where exhausts, side parts and the seat sit on
// the body model, and the body geometry that shapes collisions and damage zones. The model
// generator links these too, so the models and the simulation agree on every length.
#pragma once

#include <cstdint>

inline constexpr int32_t kCycleTypeCount = 10;
inline constexpr int32_t kMaxExhausts = 4;

// One record of 25 words per cycle type.
struct CycleTypeRecord {
    int32_t posture;      // riding posture 0-2
    int32_t exhaustCount; // 1-4
    int32_t flameSize;    // flame model variant and flame length factor
    int32_t soundSet;     // engine sound entry 17 + set
    float exhausts[kMaxExhausts][3];
    float rightMount[3]; // right side part (model kind 6)
    float leftMount[3];  // left side part (model kind 7)
    float seat[3];       // rider seat
};

inline constexpr CycleTypeRecord kCycleTypeTable[kCycleTypeCount] = {
    {0,
     1,
     1,
     0,
     {{0.0f, -1.28f, 0.07f}},
     {0.47f, 1.08f, -0.23f},
     {-0.47f, 1.08f, -0.23f},
     {0.0f, 0.02f, -0.25f}},
    {0,
     1,
     1,
     0,
     {{0.0f, -1.28f, 0.07f}},
     {0.38f, -0.75f, 0.15f},
     {-0.38f, -0.75f, 0.15f},
     {0.0f, 0.02f, -0.25f}},
    {2,
     1,
     1,
     0,
     {{0.0f, -1.51f, -0.13f}},
     {0.39f, 0.38f, -0.13f},
     {-0.41f, 0.38f, -0.13f},
     {0.0f, 0.0f, 0.0f}},
    {0,
     4,
     2,
     2,
     {{-0.25f, -1.22f, -0.15f},
      {0.25f, -1.22f, -0.15f},
      {-0.25f, -1.06f, 0.21f},
      {0.25f, -1.06f, 0.21f}},
     {0.5f, 0.3f, -0.1f},
     {-0.5f, 0.3f, -0.1f},
     {0.0f, 0.02f, -0.12f}},
    {0,
     3,
     2,
     2,
     {{0.0f, -1.17f, 0.08f}, {0.28f, -1.02f, 0.01f}, {-0.28f, -1.02f, 0.01f}},
     {0.5f, 0.75f, -0.25f},
     {-0.5f, 0.75f, -0.25f},
     {0.0f, 0.02f, -0.25f}},
    {1,
     2,
     1,
     1,
     {{0.21f, -1.0f, -0.17f}, {-0.21f, -1.0f, -0.17f}},
     {0.55f, 0.8f, -0.08f},
     {-0.55f, 0.8f, -0.08f},
     {0.0f, 0.0f, 0.0f}},
    {1,
     1,
     1,
     0,
     {{0.0f, -1.01f, 0.0f}},
     {0.35f, -0.6f, 0.05f},
     {-0.35f, -0.6f, 0.05f},
     {0.0f, 0.0f, 0.0f}},
    {0,
     1,
     1,
     0,
     {{0.0f, -1.29f, 0.32f}},
     {0.55f, 1.19f, 0.11f},
     {-0.55f, 1.19f, 0.11f},
     {0.0f, 0.0f, 0.0f}},
    {0,
     2,
     1,
     1,
     {{0.46f, -1.31f, -0.19f}, {-0.47f, -1.31f, -0.2f}},
     {0.34f, 0.76f, -0.11f},
     {-0.35f, 0.76f, -0.11f},
     {0.0f, -0.09f, -0.25f}},
    {0,
     2,
     1,
     1,
     {{0.52f, -0.68f, -0.23f}, {-0.53f, -0.68f, -0.23f}},
     {0.19f, -1.03f, 0.26f},
     {-0.2f, -1.03f, 0.26f},
     {0.0f, -0.16f, -0.26f}},
};

// One row of 17 words per cycle type; lengths in the cycle's own space (+y forward, +x
// right, +z up).
struct BodyGeometry {
    float noseLength;     // 0: forward extent from the centre
    float tailLength;     // 1: rearward extent
    float launchPoint[3]; // 2-4: right cable launch point; the left side uses -x
    int32_t sphereCount;  // 5
    float noseRadius;     // 6
    float tailRadius;     // 7
    int32_t pointCount;   // 8: floor contact points
    float noseHalfWidth;  // 9
    float tailHalfWidth;  // 10
    float noseTop;        // 11
    float noseBottom;     // 12
    float tailTop;        // 13
    float tailBottom;     // 14
    int32_t sidePartRow;  // 15: damage zone row (1-3) of the side parts
    int32_t exhaustRow;   // 16: damage zone row of the exhaust parts
};

// Types 0 and 7 ride the same body.
inline constexpr BodyGeometry kSharedBody = {
    1.51f, 1.27f, {0.31f, 0.0f, 0.0f}, 6, 0.31f, 0.18f, 8, 0.31f, 0.18f, 0.33f, 0.21f, 0.25f, 0.1f,
    1,     3};

inline constexpr BodyGeometry kBodyGeometry[kCycleTypeCount] = {
    kSharedBody,
    {1.52f,
     1.26f,
     {0.35f, 0.0f, 0.0f},
     6,
     0.33f,
     0.18f,
     8,
     0.35f,
     0.18f,
     0.33f,
     0.21f,
     0.25f,
     0.21f,
     3,
     3},
    {1.68f,
     1.49f,
     {0.35f, 0.0f, 0.0f},
     6,
     0.33f,
     0.16f,
     8,
     0.35f,
     0.2f,
     0.36f,
     0.34f,
     0.1f,
     0.3f,
     2,
     3},
    {1.11f,
     1.19f,
     {0.24f, 0.0f, 0.0f},
     6,
     0.3f,
     0.25f,
     8,
     0.24f,
     0.41f,
     0.33f,
     0.11f,
     0.38f,
     0.32f,
     1,
     3},
    {1.52f,
     1.15f,
     {0.31f, 0.0f, 0.0f},
     6,
     0.31f,
     0.2f,
     8,
     0.31f,
     0.28f,
     0.31f,
     0.22f,
     0.37f,
     0.22f,
     1,
     3},
    {1.04f,
     0.97f,
     {0.38f, 0.0f, 0.0f},
     6,
     0.35f,
     0.28f,
     8,
     0.38f,
     0.4f,
     0.35f,
     0.2f,
     0.1f,
     0.31f,
     1,
     3},
    {1.03f,
     1.0f,
     {0.32f, 0.0f, 0.0f},
     6,
     0.25f,
     0.16f,
     8,
     0.32f,
     0.3f,
     0.36f,
     0.2f,
     0.16f,
     0.16f,
     3,
     3},
    kSharedBody,
    {1.59f,
     1.28f,
     {0.28f, 0.0f, 0.0f},
     6,
     0.28f,
     0.2f,
     8,
     0.28f,
     0.46f,
     0.26f,
     0.23f,
     0.24f,
     0.43f,
     1,
     3},
    {1.38f,
     1.3f,
     {0.29f, 0.0f, 0.0f},
     6,
     0.29f,
     0.17f,
     8,
     0.29f,
     0.17f,
     0.27f,
     0.25f,
     0.17f,
     0.14f,
     3,
     2},
};

// The flame models' tip vertex, stretched by the flame length.
inline constexpr int32_t kFlameTipVertex = 6;
