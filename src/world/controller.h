// The channel through which a rider receives its 32-bit control word.
#pragma once

#include "platform/core/intrusiveList.h"

#include <cstdint>

class Rider;

class Controller {
public:
    Controller();
    virtual ~Controller();
    // The base class ignores the word; each kind of controller decides what to hand on.
    virtual void SetControlWord(uint32_t word);

    // Binds the controller and the rider to each other.
    void Attach(Rider* rider);

    Controller* next = nullptr;
    Controller* previous = nullptr;
    Rider* rider = nullptr;
    int32_t enabled = 1;
    uint32_t controlWord = 0;

    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;
};

// Every live controller, in creation order.
extern IntrusiveList<Controller> gControllers;
