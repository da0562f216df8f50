#include "world/pillar.h"

IntrusiveList<ListNode> gPillars;

const PillarType kPillarTypes[kPillarTypeCount] = {
    {6.0f, 0.5f, 101}, {6.0f, 0.5f, 107}, {0.5f, 0.5f, 102}, {6.0f, 0.5f, 103},
    {6.0f, 0.5f, 104}, {6.0f, 0.5f, 105}, {6.0f, 0.5f, 106},
};
const float kPillarMountHeights[3] = {1.41f, 3.72f, 5.85f};
