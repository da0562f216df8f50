// Bombs and balls (only their class list exists yet).
#pragma once

#include "platform/core/listNode.h"
#include "platform/core/intrusiveList.h"

// Every bomb object, the balls of the ball game included.
extern IntrusiveList<ListNode> gBombs;
