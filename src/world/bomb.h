// Bombs and balls (only their class list exists yet).
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"

// Every bomb object, the balls of the ball game included.
extern IntrusiveList<ListNode> gBombs;
