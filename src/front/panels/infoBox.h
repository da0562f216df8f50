// Information boxes and their text entry (a stand-in until the panels are built: boxes
// print nothing, and the typed-key queue keeps nothing). InfoBox is declared in
// match/frontServices.h, QueueTypedKey in platform/frontServices.h.
#pragma once

#include "match/frontServices.h"
#include "platform/frontServices.h"
