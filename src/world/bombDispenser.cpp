#include "world/bombDispenser.h"

IntrusiveList<ListNode> gDispensers;
int32_t gDispenserCount = 0;

void PreloadDispenserModels() {}
