// 32-bit identities of game objects for replays and network messages. A handle names an
// object without its address and resolves to null once the object is gone, even when its
// slot has been given to a newer object.
#pragma once

#include <cstdint>

class GameObject;

using ObjectHandle = uint32_t;
constexpr ObjectHandle kNullObjectHandle = 0;

// A new handle for a live object (never 0 while slots remain).
ObjectHandle RegisterObjectHandle(GameObject* object);
// The object is going: its handle stops resolving and its slot can be reused.
void ReleaseObjectHandle(ObjectHandle handle);
// The live object of a handle, or null for 0, a stale handle or a word from outside that
// names no slot.
GameObject* ResolveObjectHandle(ObjectHandle handle);
// Number of live handles.
int32_t LiveObjectHandleCount();
