#include "world/goal.h"

IntrusiveList<ListNode> gGoals;

const GoalDimensions kGoalDimensions[kGoalSizeCount] = {
    {2.772f, 1.75f, 3.5f, 0.66f},
    {4.2f, 1.75f, 3.5f, 1.0f},
    {7.35f, 1.75f, 3.5f, 1.75f},
};
