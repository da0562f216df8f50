#include "world/gate.h"

IntrusiveList<ListNode> gGates;

const float kGateCableHeights[3] = {1.25f, 2.25f, 3.33f};
