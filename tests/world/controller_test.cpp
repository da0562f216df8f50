/*
 * Checks three building blocks of the world step: the intrusive list, the deterministic random
 * number and the controllers. The list tests compare a walk from the head with one from the tail,
 * so a single wrong link shows. The random test sets the tick count and the seed and expects fixed
 * values. The controller test relies on construction putting a controller on the global list and
 * destruction taking it off again.
 */
#include "world/controller.h"

#include "match/rider.h"

#include "platform/core/deterministicRandom.h"
#include "platform/core/intrusiveList.h"
#include "support/savedGlobals.h"
#include "world/frameLoop.h"
#include "world/matchServices.h"
#include "world/playerController.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The list links nodes through their own next and previous fields, so a node can be on one list at
// a time.
struct Node {
    Node* next = nullptr;
    Node* previous = nullptr;
    int id = 0;
};

std::vector<int> Forward(const IntrusiveList<Node>& list) {
    std::vector<int> ids;
    for (Node* n = list.head; n; n = n->next) ids.push_back(n->id);
    return ids;
}

// Walks from the tail but puts each id in front, so the result is in head-to-tail order and equals
// Forward when the previous links are right.
std::vector<int> Backward(const IntrusiveList<Node>& list) {
    std::vector<int> ids;
    for (Node* n = list.tail; n; n = n->previous) ids.insert(ids.begin(), n->id);
    return ids;
}

} // namespace

TEST(IntrusiveList, AppendInsertAndRemoveKeepBothDirections) {
    Node a{nullptr, nullptr, 1}, b{nullptr, nullptr, 2}, c{nullptr, nullptr, 3},
        d{nullptr, nullptr, 4};
    IntrusiveList<Node> list;
    list.Append(&a);
    EXPECT_EQ(list.head, &a);
    EXPECT_EQ(list.tail, &a);
    list.Remove(&a);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.tail, nullptr);

    list.Append(&a);
    list.Append(&b);
    list.InsertAfter(&c, &b); // after the tail: new tail
    EXPECT_EQ(list.tail, &c);
    list.InsertAfter(&d, nullptr); // at the head
    EXPECT_EQ(Forward(list), (std::vector<int>{4, 1, 2, 3}));
    EXPECT_EQ(Backward(list), Forward(list));
    list.Remove(&b);
    EXPECT_EQ(Forward(list), (std::vector<int>{4, 1, 3}));
    EXPECT_EQ(Backward(list), Forward(list));
    EXPECT_EQ(b.next, nullptr);
    EXPECT_EQ(b.previous, nullptr);
    // Removing a node that is on no list leaves the list alone.
    Node loose{nullptr, nullptr, 9};
    list.Remove(&loose);
    EXPECT_EQ(Forward(list), (std::vector<int>{4, 1, 3}));
    EXPECT_EQ(list.head, &d);
}

TEST(IntrusiveList, InsertAfterNullOnAnEmptyListSetsHeadAndTail) {
    Node a{nullptr, nullptr, 1};
    IntrusiveList<Node> list;
    list.InsertAfter(&a, nullptr);
    EXPECT_EQ(list.head, &a);
    EXPECT_EQ(list.tail, &a);
}

TEST(DeterministicRandom, DependsOnlyOnTickSeedAndSalt) {
    testsupport::SavedGlobals globals(gTickCount, gRandomSeed);
    gTickCount = 0;
    gRandomSeed = 777777;
    // One linear-congruential step for salt 0: bits 16-30 of 777777 x 214013 + 2531011.
    EXPECT_EQ(DeterministicRandom(0), 16795u);
    EXPECT_EQ(DeterministicRandomZero(), 16795u);
    EXPECT_EQ(DeterministicRandom(3), 31874u); // four steps
    EXPECT_EQ(DeterministicRandom(0), 16795u); // no state of its own carried between calls
    gRandomSeed = 777778;
    EXPECT_EQ(DeterministicRandom(0), 16798u); // the seed takes part: one step from 777778
    gRandomSeed = 777777;
    gTickCount = 5;
    // The results fit a start of seed + tick + salt, here 777786 and 777790, so salts 4 and 8
    // differ though both take one step.
    EXPECT_EQ(DeterministicRandom(4), 16824u); // one step each
    EXPECT_EQ(DeterministicRandom(8), 16837u);
    for (uint32_t salt = 0; salt < 64; ++salt) EXPECT_LE(DeterministicRandom(salt), 32767u);
}

TEST(Controller, ControllersListInCreationOrderAndAttachBothWays) {
    // Copies the head and tail pointers, to be compared once the inner block has destroyed both
    // controllers.
    IntrusiveList<Controller> before = gControllers;
    {
        Controller first;
        PlayerController second(1);
        EXPECT_EQ(gControllers.tail, &second);
        EXPECT_EQ(second.previous, &first);
        EXPECT_EQ(first.enabled, 1);
        EXPECT_EQ(second.playerNumber, 1);
        // Without a rider a word is kept and goes nowhere.
        second.SetControlWord(0x21);
        EXPECT_EQ(second.controlWord, 0x21u);

        Rider rider(0, Vec3{10, 10, 0}, 0.0f, 0);
        second.Attach(&rider);
        EXPECT_EQ(second.rider, &rider);
        EXPECT_EQ(rider.controller, &second);
        second.SetControlWord(0x5);
        EXPECT_EQ(rider.controlWord, 0x5u);
        // Still 0: the word 0x21, set before the rider was attached, never reached it.
        EXPECT_EQ(rider.previousWord, 0u);
    }
    EXPECT_EQ(gControllers.head, before.head);
    EXPECT_EQ(gControllers.tail, before.tail);
}
