// The program's window icons: resources 120 (48 x 48), 116 (32 x 32) and 119 (16 x 16),
// drawn by the program (a rocket-cycle wheel) and registered with the window stand-in.
#pragma once

inline constexpr int kIconLarge = 120;
inline constexpr int kIconNormal = 116;
inline constexpr int kIconSmall = 119;

// Makes and registers the three icons once; later calls do nothing.
void RegisterProgramIcons();
