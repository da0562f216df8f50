// A level's high-score box and its high-score file (a stand-in until it is built: no score
// enters a table).
#pragma once

#include "match/frontServices.h"
