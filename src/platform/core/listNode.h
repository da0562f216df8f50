// Root of every object that lives on an intrusive list: the links and a virtual destructor.
#pragma once

#include <cstdint>

struct Vec3;

class ListNode {
public:
    explicit ListNode(int unused = 0);
    virtual ~ListNode();
    // The root has no position, angles or velocity: each writes nothing and returns 0.
    virtual int GetPosition(Vec3* out);
    virtual int GetAngles(Vec3* out);
    virtual int GetVelocity(Vec3* out);

    // Unlinking is the owner's job (the derived classes' destructors).
    ListNode* next = nullptr;
    ListNode* previous = nullptr;
    uint32_t reserved = 0; // for derived classes
    uint32_t spare = 0;
};
