#include "world/controller.h"

#include "world/matchServices.h"

IntrusiveList<Controller> gControllers;

Controller::Controller() {
    gControllers.Append(this);
}

Controller::~Controller() {
    // The rider must not keep a controller that is gone.
    if (rider && RiderController(rider) == this) SetRiderController(rider, nullptr);
    gControllers.Remove(this);
}

void Controller::SetControlWord(uint32_t) {}

void Controller::Attach(Rider* newRider) {
    rider = newRider;
    if (newRider) SetRiderController(newRider, this);
}
