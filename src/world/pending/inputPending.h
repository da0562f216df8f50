// Stand-in for the input manager until it lands: no device, no words.
#pragma once

#include <cstdint>

class InputManager {
public:
    uint32_t ReadControlWord();
    void MergeQueued();
};

// Null while no input manager runs.
extern InputManager* gInputManager;
