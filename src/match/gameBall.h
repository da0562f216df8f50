// The ball of the ball game (a stand-in until it is built: no ball is made).
#pragma once

#include "world/matchServices.h"
