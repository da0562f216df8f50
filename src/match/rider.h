// The rider (a stand-in until it is built: it holds its rocket, controller and control words
// and rides with its rocket). The class is declared in world/matchServices.h.
#pragma once

#include "world/matchServices.h"
