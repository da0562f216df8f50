// Network play's players in the match: the network controller that hands each session
// player's rider the words of its frames, and the match services the network module calls
// (platform/matchServices.h) to make, place and free those players.
#pragma once

#include "platform/matchServices.h"
#include "platform/network/netLockstep.h"
#include "world/controller.h"

class NetworkController : public Controller {
public:
    explicit NetworkController(NetPlayerInput* input);
    ~NetworkController() override;
    // The offered word is ignored: the rider gets its player's word from the frames.
    void SetControlWord(uint32_t word) override;

    NetPlayerInput* input;
};
