// 32-bit identities of model instances for replay words: a handle names a model without
// its address and resolves to null once the model is forgotten, even when its slot went
// to a newer model. Handles are given in the order models are first named, so the same
// play gives the same words.
#pragma once

#include <cstdint>

struct ModelInstance;

// 0 for null; a model named for the first time gets the next free slot.
uint32_t ModelInstanceHandle(ModelInstance* model);
// Null for 0, a stale handle or a word that names no slot.
ModelInstance* ResolveModelInstanceHandle(uint32_t handle);
// The model is going away: its handle stops resolving.
void ForgetModelInstanceHandle(ModelInstance* model);
