// Font references and the font cache (a stand-in until they are built: no font loads). The
// class is declared in match/frontServices.h.
#pragma once

#include "match/frontServices.h"
