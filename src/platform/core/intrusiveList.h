// Doubly linked list with head and tail over links kept inside the listed objects.
// Node must have members `next` and `previous` of type Node*. The list owns nothing.
#pragma once

template <class Node> struct IntrusiveList {
    Node* head = nullptr;
    Node* tail = nullptr;

    // Links the node at the tail; returns it.
    Node* Append(Node* node) {
        node->next = nullptr;
        node->previous = tail;
        if (tail) {
            tail->next = node;
        } else {
            head = node;
        }
        tail = node;
        return node;
    }

    // Links the node after `after`, or at the head when `after` is null.
    void InsertAfter(Node* node, Node* after) {
        if (after) {
            node->previous = after;
            node->next = after->next;
            after->next = node;
            if (node->next) {
                node->next->previous = node;
            } else {
                tail = node;
            }
            return;
        }
        node->previous = nullptr;
        node->next = head;
        if (head) head->previous = node;
        head = node;
        if (!tail) tail = node;
    }

    // Unlinks the node; a node on no list only gets its links cleared.
    void Remove(Node* node) {
        if (node->next) {
            node->next->previous = node->previous;
        } else if (tail == node) {
            tail = node->previous;
        }
        if (node->previous) {
            node->previous->next = node->next;
        } else if (head == node) {
            head = node->next;
        }
        node->next = nullptr;
        node->previous = nullptr;
    }

    bool IsEmpty() const { return head == nullptr; }
};
