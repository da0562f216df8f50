// One line of printf-formatted text with an optional picture to its left (TextPanel is
// declared in match/frontServices.h).
#pragma once

#include "front/panels/panel.h"
