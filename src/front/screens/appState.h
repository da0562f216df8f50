// The root of the front end's states (the screens and the play state). The class is
// declared in match/frontServices.h.
#pragma once

#include "match/frontServices.h"
