// Stand-ins for the game world's list and random numbers until they are on main (the same
// definitions as world/intrusiveList.h and world/deterministicRandom.h).
#pragma once

#include <cstdint>

template <class Node>
struct IntrusiveList {
    Node* head = nullptr;
    Node* tail = nullptr;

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

// 0..32767 from the tick counter, the seed and the salt.
uint32_t DeterministicRandom(uint32_t salt);
