// What the cameras read of the objects they follow: the rider's state, rocket, heading and
// model, the rocket's cable state, the rider list, and the replay calls of the camera keys.
// These adapt the riders', rockets' and replays' own operations for the cameras.
#pragma once

#include "match/frontServices.h"

#include <cstdint>

class GameObject;
class Rocket;

// The rider's state (0..7; 4 when the object is not a rider).
int32_t TargetRiderState(GameObject* target);
// The rider's rocket, or null.
Rocket* TargetRocket(GameObject* target);
// The heading of a rider in degrees (0 along +y); 0 for other objects.
float TargetHeading(GameObject* target);
bool RocketAnchoredBothSides(Rocket* rocket);
bool RocketHasAttachments(Rocket* rocket);
// The rider's body model, or null.
ModelInstance* TargetModel(GameObject* target);
// The rider after this one in the rider list, from the first again after the last.
GameObject* NextRider(GameObject* rider);
// Saves the replay window to the next user replay file (F12).
void SaveReplayWindow();
// During a replay: the rider model viewed after this one.
ModelInstance* NextViewedRiderModel(ModelInstance* model);
// "Observation Cam: %s/Place: %d" for a finished race, shown for 5000 ms.
void ShowObservedRider(GameObject* rider);
