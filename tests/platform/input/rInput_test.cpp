/*
 * Drives the input manager through the fixture's fake clock and devices and checks the control
 * words that come out. Key messages and fake joystick changes go in, each AdvanceOnePoll lets the
 * polling thread finish one word into the ring, and the words are then seen either with Words(),
 * which leaves them queued, or with ReadControlWord(), which takes them. Polls wait for the test
 * clock, so whatever happens between two AdvanceOnePoll calls belongs to the same poll. Tests that
 * touch the ring or the bindings directly hold the input lock against the polling thread.
 */
#include "platform/inputFixture.h"

#include "port/win32/keys.h"

#include <thread>

using namespace port::win32;
using namespace port::winmm;

namespace {

class Manager : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // Made after the fixture's SetUp, because that is where the input devices the tests bind
        // to are created.
        manager = new InputManager;
    }
    void TearDown() override {
        // The fixture's teardown deletes the manager through gInputManager.
        EXPECT_EQ(gInputManager, manager);
        InputTest::TearDown();
    }
    // Down and up with no poll in between, so sampling the key state at the next poll would miss
    // it; only the key messages carry the press.
    void Press(int vk) {
        Key(vk, true);
        Key(vk, false);
    }
    // Every complete word waiting in the ring, oldest first.
    std::vector<ControlWord> Words() {
        std::vector<ControlWord> out;
        // Keeps the polling thread from moving the indices during the copy. A caller may already
        // hold the lock on this thread, as the full ring test does, so it has to be re-enterable.
        InputLockHold hold;
        // The ring has 8 slots and the mask wraps the index: (7 + 1) & 7 is 0. Equal indices mean
        // empty, and the slot at writeIndex is still being filled, so it is left out.
        for (uint32_t i = manager->readIndex; i != manager->writeIndex; i = (i + 1) & 7)
            out.push_back(manager->ring[i]);
        return out;
    }
    InputManager* manager = nullptr;
};

class ManagerWithJoystick : public Manager {
protected:
    // The fixture's SetUp asks for this before it makes the devices, so the stick is plugged in by
    // then and stick[0] holds its id.
    int JoysticksAtStart() const override { return 1; }
};

} // namespace

TEST_F(Manager, HeldKeyIsInEveryWordThePollingThreadMakes) {
    ASSERT_EQ(manager->Bind(gKeyboard, kBindHeld, 'W', 0x200), 1);
    AdvanceOnePoll(*manager);
    Key('W', true);
    AdvanceOnePoll(*manager);
    AdvanceOnePoll(*manager);
    Key('W', false);
    AdvanceOnePoll(*manager);
    EXPECT_EQ(Words(), (std::vector<ControlWord>{0, 0x200, 0x200, 0}));
    // Reads take the oldest word first: the 0 from before the key went down, then the first 0x200.
    EXPECT_EQ(manager->ReadControlWord(), 0u);
    EXPECT_EQ(manager->ReadControlWord(), 0x200u);
}

TEST_F(Manager, PressShorterThanOnePollLandsInExactlyOneWordDuringPlay) {
    gRunState = 1;
    ASSERT_EQ(manager->Bind(gKeyboard, kBindPressed, VK_SPACE, 0x1), 1);
    Press(VK_SPACE);
    // The clock has not moved since the press, so these bits come from handling the key message
    // and not from a poll.
    EXPECT_EQ(gLastKeyBits, 0x1u);
    AdvanceOnePoll(*manager);
    AdvanceOnePoll(*manager);
    EXPECT_EQ(Words(), (std::vector<ControlWord>{0x1, 0}));
}

TEST_F(Manager, PressesSeparatedByAPollGoToTwoWordsWithinOnePollToOne) {
    gRunState = 1;
    ASSERT_EQ(manager->Bind(gKeyboard, kBindPressed, VK_SPACE, 0x1), 1);
    Press(VK_SPACE);
    AdvanceOnePoll(*manager);
    Press(VK_SPACE);
    AdvanceOnePoll(*manager);
    // Two presses before one poll set the same bit of the same word, so four presses in this test
    // give only three words with 0x1.
    Press(VK_SPACE);
    Press(VK_SPACE);
    AdvanceOnePoll(*manager);
    AdvanceOnePoll(*manager);
    EXPECT_EQ(Words(), (std::vector<ControlWord>{0x1, 0x1, 0x1, 0}));
}

TEST_F(Manager, EmptyRingRepeatsTheLastWordAndMergeFoldsWhatWaits) {
    ASSERT_EQ(manager->Bind(gKeyboard, kBindHeld, 'A', 0x10), 1);
    ASSERT_EQ(manager->Bind(gKeyboard, kBindHeld, 'D', 0x20), 1);
    Key('A', true);
    AdvanceOnePoll(*manager);
    EXPECT_EQ(manager->ReadControlWord(), 0x10u);
    EXPECT_EQ(manager->ReadControlWord(), 0x10u) << "nothing new: the same word";
    Key('A', false);
    Key('D', true);
    AdvanceOnePoll(*manager);
    Key('D', false);
    Key('A', true);
    AdvanceOnePoll(*manager);
    // Folds the waiting 0x20 and 0x10 together and empties the ring. The bits are not lost: the
    // next completed word is 0x30, although D is already up by then.
    manager->MergeQueued();
    EXPECT_TRUE(Words().empty());
    AdvanceOnePoll(*manager);
    EXPECT_EQ(Words(), (std::vector<ControlWord>{0x30}));
}

TEST_F(Manager, FullRingMergesItsOldestTwoWords) {
    ASSERT_EQ(manager->Bind(gKeyboard, kBindHeld, '1', 0x1), 1);
    // Held for the whole test, so only the PollOnce calls below add words.
    InputLockHold hold;
    // Eight words go into a ring that can hold seven, since a full eighth slot would look the same
    // as an empty ring. The marks run from 1 << 8 = 0x100 to 1 << 15 = 0x8000; the last poll joins
    // 0x100 and 0x200 into 0x300 to make room.
    for (int i = 0; i < 8; ++i) {
        gKeyboard->pressed[int{'1'}] = 0;
        // Written into the slot still being filled; the poll adds its own bits to it instead of
        // overwriting, so the mark survives into the finished word.
        manager->ring[manager->writeIndex] = 1u << (i + 8); // a mark per word
        manager->PollOnce();
    }
    std::vector<ControlWord> words = Words();
    ASSERT_EQ(words.size(), 7u);
    EXPECT_EQ(words[0], 0x100u | 0x200u) << "the first two words together";
    EXPECT_EQ(words[6], 0x8000u);
}

TEST_F(Manager, BindingLimitsAndUnbindingByBits) {
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(manager->Bind(gKeyboard, kBindHeld, 'A' + (i % 26), 1u << i), 1) << i;
    EXPECT_EQ(manager->Bind(gKeyboard, kBindHeld, 'Z', 0x1), 0) << "a 33rd binding";
    // The use count goes up per binding and not per device or key: 'A' to 'F' are bound twice
    // here, with different bits, and count twice. The refused 33rd adds nothing.
    EXPECT_EQ(gKeyboardUseCount, 32);
    EXPECT_EQ(manager->Bind(gKeyboard, kBindHeld, 256, 0x1), 0) << "beyond the buttons";
    EXPECT_EQ(manager->Bind(gMouse, kBindAxisLow, 2, 0x1), 0) << "beyond the axes";
    EXPECT_EQ(manager->Bind(gMouse, 7, 0, 0x1), 0) << "no such binding type";

    manager->ClearBindings();
    EXPECT_EQ(gKeyboardUseCount, 0);
    EXPECT_EQ(manager->Bind(gKeyboard, kBindHeld, 'A', 0x1), 1);
    EXPECT_EQ(manager->Bind(gKeyboard, kBindHeld, 'B', 0x3), 1);
    EXPECT_EQ(manager->Bind(gMouse, kBindHeld, 0, 0x1), 1);
    int fake = AttachFakeJoystick({});
    // Both objects stand for the same fake stick but count as separate devices. Keyboard, mouse
    // and second fill the three places, so fourth is refused.
    JoystickDevice second(static_cast<uint32_t>(fake));
    JoystickDevice fourth(static_cast<uint32_t>(fake));
    EXPECT_EQ(manager->Bind(&second, kBindHeld, 0, 0x4), 1);
    EXPECT_EQ(manager->Bind(&fourth, kBindHeld, 0, 0x4), 0) << "a fourth device";

    // A null device removes the bindings whose bits are exactly 0x1, on every device: 'A' and the
    // mouse button go, while 'B' with 0x3 stays although it shares that bit.
    EXPECT_EQ(manager->Bind(nullptr, 0, 0, 0x1), 1);
    // The freed place becomes null and the later device is not moved down into it.
    EXPECT_EQ(manager->devices[1], nullptr) << "the mouse had only 0x1";
    EXPECT_EQ(gMouseUseCount, 0);
    EXPECT_EQ(gKeyboard->bindingCount, 1);
    gKeyboard->pressed[int{'B'}] = 1;
    gKeyboard->pressed[int{'A'}] = 1;
    InputLockHold hold;
    EXPECT_EQ(manager->PollBindings(), 0x3u) << "the 0x3 binding stays";
    // The manager keeps pointers to devices, and second lives on this test's stack. Its binding
    // must be gone before the lock is released and the object destroyed, or the polling thread
    // would read a dead device.
    manager->ClearBindings();
}

TEST_F(ManagerWithJoystick, AxisTowardLowFiresOnAQuickMoveWhileStillAboveAQuarter) {
    JoystickDevice& j = *gJoysticks[0];
    ASSERT_EQ(manager->Bind(&j, kBindAxisTowardLow, 0, 0x10), 1);
    ASSERT_EQ(manager->Bind(&j, kBindAxisLow, 1, 0x40), 1);
    AdvanceOnePoll(*manager);
    SetFakeJoystickAxis(stick[0], 0, 30000); // value about 0.43, moving fast toward low
    SetFakeJoystickAxis(stick[0], 1, 1000);
    AdvanceOnePoll(*manager);
    AdvanceOnePoll(*manager); // still: neither low enough nor moving
    // The second word is 0x10 from the move on axis 0 plus 0x40 from axis 1 being low. In the
    // third, axis 0 stands still and drops out, while axis 1 is still low.
    EXPECT_EQ(Words(), (std::vector<ControlWord>{0, 0x50, 0x40}));
}

TEST_F(ManagerWithJoystick, StickPulledOutWhileBoundContributesNothingUntilItIsBack) {
    ASSERT_EQ(manager->Bind(gJoysticks[0], kBindAxisHigh, 0, 0x20), 1);
    ASSERT_EQ(manager->Bind(gKeyboard, kBindHeld, 'W', 0x200), 1);
    Key('W', true);
    SetFakeJoystickAxis(stick[0], 0, 65535);
    AdvanceOnePoll(*manager);
    // The binding outlives the unplugging: 0x20 is missing for one word, the keyboard's 0x200
    // carries on, and after reattaching 0x20 returns without a new Bind.
    DetachFakeJoystick(stick[0]);
    AdvanceOnePoll(*manager);
    ReattachFakeJoystick(stick[0]);
    AdvanceOnePoll(*manager);
    EXPECT_EQ(Words(), (std::vector<ControlWord>{0x220, 0x200, 0x220}));
}

TEST_F(ManagerWithJoystick, JoystickPressesOnThePollingThreadReachTheFrontEnd) {
    ASSERT_EQ(manager->Bind(gJoysticks[0], kBindPressed, 8, 0x10), 1);
    // A poll with the button up comes first, so that the next one sees it change to down.
    AdvanceOnePoll(*manager);
    SetFakeJoystickButton(stick[0], 8, true);
    AdvanceOnePoll(*manager);
    manager->MergeQueued();
    EXPECT_EQ(manager->ReadControlWord(), 0x10u);
    EXPECT_EQ(manager->ReadControlWord(), 0x10u) << "repeats until a new word is read";
    AdvanceOnePoll(*manager);
    EXPECT_EQ(manager->ReadControlWord(), 0u) << "held, but pressed only once";
}

TEST_F(Manager, FullEventQueueIsReportedOnceByTheGameThreadOutsideTheLock) {
    // The observer lambda captures nothing, so what it reports must be static; both are set again
    // below because statics keep their values if the test is repeated in one process.
    static bool lockFree;
    static int boxes;
    lockFree = true;
    boxes = 0;
    SetBoxObserver([](const ShownBox&) {
        ++boxes;
        // Another thread must be able to take the input lock while the box shows.
        std::thread probe([] {
            if (gInputLock->mutex.try_lock())
                gInputLock->mutex.unlock();
            else
                lockFree = false;
        });
        probe.join();
    });
    ASSERT_EQ(manager->Bind(gKeyboard, kBindPressed, 'Q', 0x1), 1);
    // No poll runs during the loop, so nothing drains the queue and it overflows. The warning
    // waits for the ReadControlWord call below.
    for (int i = 0; i < 300; ++i) Key('Q', true);
    EXPECT_EQ(ShownBoxCount(), 0) << "no box while posting";
    EXPECT_EQ(manager->ReadControlWord(), 0x1u);
    for (int i = 0; i < 300; ++i) Key('Q', true);
    // A second overflow followed by a second read, which would show another box if the warning
    // were not limited to one.
    manager->ReadControlWord();
    // Removed before the checks, because a failing ASSERT returns at once and would leave the
    // observer installed for later tests.
    SetBoxObserver(nullptr);
    EXPECT_TRUE(lockFree);
    ASSERT_EQ(ShownBoxCount(), 1) << "once";
    EXPECT_EQ(GetShownBox(0).caption, "Internal error");
    EXPECT_EQ(GetShownBox(0).text, "Warning: unable to write input queue!\n");
    EXPECT_EQ(boxes, ShownBoxCount());
}
