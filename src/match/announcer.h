// The announcer: queued announcements played on its own channel (a stand-in until it is
// built: nothing is queued or played).
#pragma once

#include "world/matchServices.h"
