#include "world/bomb.h"

IntrusiveList<ListNode> gBombs;
