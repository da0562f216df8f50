/*
 * Stores the control word and passes it to the rider if one is attached.
 */
#include "world/playerController.h"

#include "world/matchServices.h"

PlayerController::PlayerController(int32_t number) : playerNumber(number) {
    enabled = 1;
    controlWord = 0;
}

void PlayerController::SetControlWord(uint32_t word) {
    controlWord = word;
    if (rider) SetRiderControlWord(rider, word);
}
