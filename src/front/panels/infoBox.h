// Information boxes and their text entry (a stand-in until the panels are built: only the
// typed-key queue exists, and it keeps nothing).
#pragma once

#include "platform/frontServices.h"
