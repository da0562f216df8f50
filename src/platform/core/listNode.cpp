/*
 * Supplies inert defaults; neither the constructor nor the destructor touches a list.
 */
#include "platform/core/listNode.h"

ListNode::ListNode(int) {}

ListNode::~ListNode() = default;

int ListNode::GetPosition(Vec3*) {
    return 0;
}

int ListNode::GetAngles(Vec3*) {
    return 0;
}

int ListNode::GetVelocity(Vec3*) {
    return 0;
}
