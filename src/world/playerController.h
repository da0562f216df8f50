// The local player's controller: hands the input word to its rider.
#pragma once

#include "world/controller.h"

class PlayerController : public Controller {
public:
    explicit PlayerController(int32_t playerNumber);
    void SetControlWord(uint32_t word) override;

    int32_t playerNumber;
    int32_t reserved = 0;
};
