// The list of panels drawn over the view, which owns them (a stand-in until it is built: it
// owns and deletes them, and draws nothing). The class is declared in match/frontServices.h.
#pragma once

#include "match/frontServices.h"

#include <cstdint>

// Panels on the list now.
int32_t MessageListCount();
