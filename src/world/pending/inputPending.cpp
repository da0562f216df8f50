/*
 * Keeps the manager pointer null and answers with zero words.
 */
#include "world/pending/inputPending.h"

InputManager* gInputManager = nullptr;

uint32_t InputManager::ReadControlWord() { return 0; }

void InputManager::MergeQueued() {}
