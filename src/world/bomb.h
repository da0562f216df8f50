// Bombs and balls (only their class list exists yet).
#pragma once

#include "platform/listNode.h"
#include "world/intrusiveList.h"

// Every bomb object, the balls of the ball game included.
extern IntrusiveList<ListNode> gBombs;
