// Multi-line text boxes (InfoBox is declared in match/frontServices.h) and the ring of keys
// typed into text-entry panels.
#pragma once

#include "front/panels/panel.h"
#include "platform/frontServices.h"

#include <cstdint>

inline constexpr int kTypedKeyCount = 4;

// The typed-key ring: the oldest code at head.
struct TypedKeyRing {
    int32_t codes[kTypedKeyCount];
    int32_t head;
    int32_t count;
};
extern TypedKeyRing gTypedKeys;

// The oldest typed code; 0 when the ring is empty.
int TakeTypedKey(int32_t* code);
void ClearTypedKeys();
