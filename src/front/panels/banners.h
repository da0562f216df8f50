// The countdowns and banners a match puts over the view (a stand-in until the panels are
// built: they count and time out, and draw nothing). The classes are declared in
// match/frontServices.h.
#pragma once

#include "match/frontServices.h"
