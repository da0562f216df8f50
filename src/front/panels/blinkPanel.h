// A panel that alternates with a blank one (BlinkPanel is declared in match/frontServices.h).
#pragma once

#include "front/panels/panel.h"
