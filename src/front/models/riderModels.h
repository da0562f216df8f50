// What the model manager needs of riders and cycles: the rider models' part tables, the
// local rider's own models and the side-part mounts of the cycle types.
#pragma once

#include "front/models/modelInstance.h"
