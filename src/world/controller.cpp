#include "world/controller.h"

#include "world/matchServices.h"

IntrusiveList<Controller> gControllers;

Controller::Controller() {
    gControllers.Append(this);
}

Controller::~Controller() {
    gControllers.Remove(this);
}

void Controller::SetControlWord(uint32_t) {}

void Controller::Attach(Rider* newRider) {
    rider = newRider;
    if (newRider) newRider->controller = this;
}
