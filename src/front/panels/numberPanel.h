// One integer in "%d" (NumberPanel is declared in match/frontServices.h).
#pragma once

#include "front/panels/panel.h"
