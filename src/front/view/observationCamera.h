// The camera that watches one rider model at a time (a stand-in until the view is built:
// it follows what its chase camera followed). The class is declared in
// match/frontServices.h.
#pragma once

#include "match/frontServices.h"
