// Teams and their members (a stand-in until teams are built: nine teams that only count
// their members).
#pragma once

#include "world/matchServices.h"
