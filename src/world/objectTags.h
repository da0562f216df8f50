// The type tags of the game objects (GameObject::tag) that the match code asks about by name.
#pragma once

#include "port/fourCharTag.h"

#include <cstdint>

// Gives names to the four-character type tags as compile-time constants, so that code can compare
// an object's tag without repeating the literal.
inline constexpr uint32_t kTagArena = FourCharTag("aren");
inline constexpr uint32_t kTagBomb = FourCharTag("bomb");
inline constexpr uint32_t kTagCable = FourCharTag("cabl");
inline constexpr uint32_t kTagDebris = FourCharTag("debr");
inline constexpr uint32_t kTagHook = FourCharTag("hook");
inline constexpr uint32_t kTagPillar = FourCharTag("pill");
inline constexpr uint32_t kTagPopUpWall = FourCharTag("popw");
inline constexpr uint32_t kTagRider = FourCharTag("ride");
inline constexpr uint32_t kTagRocket = FourCharTag("rock");
inline constexpr uint32_t kTagSpool = FourCharTag("spoo");
// The tag Painter::Init sets; its literal must stay equal to the one there.
inline constexpr uint32_t kTagSprayer = FourCharTag("pain");
inline constexpr uint32_t kTagTurret = FourCharTag("harp");
inline constexpr uint32_t kTagWall = FourCharTag("wall");
