/*
 * Polls the bound devices on a high-priority thread and queues one control word per poll in a
 * ring, which the game empties through ReadControlWord. Presses travel separately: PostButtonPress
 * queues them, and DrainButtonEvents turns them into control bits, at once while gRunState is 1
 * and otherwise at the next read. The ring, the bindings and the event queue are all guarded by
 * gInputLock. The destructor waits for the thread to end before it clears the global pointer.
 */
#include "platform/input/rInput.h"

#include "platform/core/gameAssert.h"
#include "platform/input/inputDevice.h"
#include "platform/shell/main.h"
#include "platform/worldServices.h"
#include "port/win32/thread.h"
#include "port/winmm/time.h"

using namespace port::win32;

InputManager* gInputManager = nullptr;
ControlWord gLastControlWord = 0;
uint32_t gLastKeyBits = 0;

namespace {

constexpr const char* kInputSource = "rInput";
// Wrapping by mask works only while kRingSize is a power of two.
constexpr uint32_t kRingMask = InputManager::kRingSize - 1;
constexpr DWORD kPollStackSize = 4096;
constexpr DWORD kStopCheckMs = 10;

struct ButtonEvent {
    InputDevice* device;
    int32_t code;
};

// 256 entries, 255 usable; empty when the indexes are equal. Guarded by gInputLock.
ButtonEvent gButtonEvents[256];
// Eight-bit indexes wrap from 255 to 0 by themselves, which fits the 256 entries; another array
// size would need explicit wrapping.
uint8_t gButtonRead = 0;
uint8_t gButtonWrite = 0;
// A press was dropped from the full queue and the game thread has not said so yet; it is
// said once per run.
bool gDropPending = false;
bool gDropReported = false;

uint32_t Next(uint32_t index) {
    return (index + 1) & kRingMask;
}

bool IsActive(const InputDevice& d, const InputBinding& b) {
    switch (b.type) {
    case kBindHeld:
        return b.index >= 0 && b.index < d.buttonCount && d.pressed[b.index] != 0;
    case kBindPressed:
        return false; // through the button events only
    default:
        break;
    }
    if (b.index < 0 || b.index >= d.axisCount) return false;
    const AxisRecord& a = d.axes[b.index];
    switch (b.type) {
    case kBindAxisLow:
        return a.value < 0.25f;
    case kBindAxisHigh:
        return a.value > 0.75f;
    case kBindAxisTowardLow:
        // A clear movement counts from any position. An axis nearly at rest counts while it stays
        // in the low quarter, but at 0.2 and moving back at 0.01 it no longer does.
        return a.velocity < -0.01f || (a.velocity < 0.005f && a.value < 0.25f);
    case kBindAxisTowardHigh:
        return a.velocity > 0.01f || (a.velocity > -0.005f && a.value > 0.75f);
    default:
        return false;
    }
}

} // namespace

InputManager::InputManager() {
    // Manual reset matters: WaitUntil may see the signal first, and the check in RunPolling must
    // still find it set or the thread would go on polling.
    stopEvent = CreateEvent(nullptr, 1, 0, nullptr);
    GAME_ASSERT_AT(stopEvent != nullptr, kInputSource, __LINE__);
    if (!gInputLock) {
        // Devices not made yet: the manager still needs its lock.
        gInputLock = new CRITICAL_SECTION;
        InitializeCriticalSection(gInputLock);
    }
    bool started = false;
    {
        // The new thread needs this lock before its first poll, so it cannot poll until the handle
        // and gInputManager are set.
        InputLockHold hold;
        if (stopEvent) thread = CreateThread(nullptr, kPollStackSize, PollThread, this, 0, nullptr);
        started = thread != nullptr;
        if (started) SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
        gInputManager = this;
    }
    GAME_ASSERT_AT(started, kInputSource, __LINE__);
}

InputManager::~InputManager() {
    // Signal, wait, then close the handles. The lock must not be held during the wait, because the
    // thread takes it before it looks at the stop event, and both would hang.
    if (stopEvent) SetEvent(stopEvent);
    if (thread) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        thread = nullptr;
    }
    if (stopEvent) CloseHandle(stopEvent);
    stopEvent = nullptr;
    InputLockHold hold;
    if (gInputManager == this) gInputManager = nullptr;
}

DWORD InputManager::PollThread(void* self) {
    static_cast<InputManager*>(self)->RunPolling();
    return 0;
}

void InputManager::RunPolling() {
    for (;;) {
        // The deadline is taken before the wait so that a test driving the clock can move
        // it exactly to the next poll.
        DWORD due = port::winmm::timeGetTime() + kPollPeriodMs;
        // The deadline is stored before the poll number that announces it, so a reader who sees
        // the number finds its deadline in place.
        nextDue_.store(due);
        nextDueFor_.store(pollCount_.load() + 1);
        WaitUntil(due);
        // Zero says that no wait is in progress, so NextPollDue answers false.
        nextDueFor_.store(0);
        InputLockHold hold;
        // Checked again after the wait, so a stop request that ended the wait does not cause one
        // more poll.
        if (WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0) return;
        PollOnce();
        pollCount_.fetch_add(1);
    }
}

void InputManager::WaitUntil(DWORD due) {
    if (!port::winmm::UsingTestClock()) {
        // The signed difference copes with a wrapped clock and a missed deadline: 5 ms late gives
        // -5, which becomes no wait.
        int32_t left = static_cast<int32_t>(due - port::winmm::timeGetTime());
        WaitForSingleObject(stopEvent, left > 0 ? static_cast<DWORD>(left) : 0);
        return;
    }
    // On the test clock the deadline is absolute, however the clock jumps; the stop event
    // is looked at between short real-time slices.
    while (WaitForSingleObject(stopEvent, 0) != WAIT_OBJECT_0 && port::winmm::UsingTestClock()) {
        if (port::winmm::WaitForTestClock(due, kStopCheckMs)) return;
    }
}

bool InputManager::NextPollDue(uint32_t* due) const {
    uint32_t forPoll = nextDueFor_.load();
    if (forPoll != pollCount_.load() + 1) return false;
    if (due) *due = nextDue_.load();
    // The second look catches a wait that ended while the deadline was being read.
    return nextDueFor_.load() == forPoll;
}

void InputManager::PollOnce() {
    if (Next(writeIndex) == readIndex) {
        // Ring full: the oldest word joins the next one, so no press is lost.
        ring[Next(readIndex)] |= ring[readIndex];
        ring[readIndex] = 0;
        // The pending key bits moved with the oldest word, so their slot moves too.
        if (keySlot == readIndex) keySlot = Next(keySlot);
        readIndex = Next(readIndex);
    }
    // Joined rather than assigned, because MergeQueued or PostButtonPress may already have put
    // bits into this slot.
    ring[writeIndex] |= PollBindings();
    writeIndex = Next(writeIndex);
    // While key bits are pending the slot advances with each poll, so a press after this poll
    // lands in a later word than one before it.
    if (keyPendingBits) keySlot = Next(keySlot);
}

uint32_t InputManager::PollBindings() {
    uint32_t bits = 0;
    for (int s = 0; s < kDeviceSlots; ++s) {
        InputDevice* d = devices[s];
        // A device that cannot be read adds no bits in this poll.
        if (!d || d->bindingCount <= 0 || !d->Poll()) continue;
        for (const InputBinding& b : bindings[s])
            if (b.bits && b.type >= kBindHeld && b.type <= kBindAxisTowardHigh && IsActive(*d, b))
                bits |= b.bits;
    }
    return bits;
}

// Callers hold gInputLock. Every event is consumed, including those of unbound devices, and one
// press can set the bits of several bindings.
uint32_t InputManager::DrainButtonEvents() {
    uint32_t bits = 0;
    while (gButtonRead != gButtonWrite) {
        const ButtonEvent& e = gButtonEvents[gButtonRead++];
        for (int s = 0; s < kDeviceSlots; ++s) {
            if (!devices[s] || devices[s] != e.device) continue;
            for (const InputBinding& b : bindings[s])
                if (b.bits && b.type == kBindPressed && b.index == e.code) bits |= b.bits;
        }
    }
    return bits;
}

ControlWord InputManager::ReadControlWord() {
    ControlWord word;
    {
        InputLockHold hold;
        // With nothing queued the last word is given again, so held controls do not drop out when
        // the game reads faster than the thread polls.
        if (readIndex != writeIndex) {
            gLastControlWord = ring[readIndex];
            ring[readIndex] = 0;
            if (keySlot == readIndex) {
                // The read has reached the word that holds the latest key bits, so none are
                // pending any more.
                keyPendingBits = 0;
                keySlot = Next(keySlot);
            }
            readIndex = Next(readIndex);
        }
        // In run state 1 PostButtonPress has already put the presses into the ring.
        if (gRunState != 1) gLastControlWord |= DrainButtonEvents();
        word = gLastControlWord;
    }
    // Called with the lock released, so that a report does not hold up the polling thread.
    ReportDroppedInput();
    return word;
}

void InputManager::MergeQueued() {
    InputLockHold hold;
    // Folds the unread words into the slot still being filled. With read 2 and write 5, words 2 to
    // 4 join slot 5 and both indexes end at 5; the next poll adds its bits there and makes it
    // readable.
    for (uint32_t i = readIndex; i != writeIndex; i = Next(i)) {
        ring[writeIndex] |= ring[i];
        ring[i] = 0;
    }
    readIndex = writeIndex;
    keyPendingBits = 0;
    keySlot = readIndex;
}

void InputManager::DiscardQueued() {
    InputLockHold hold;
    // Clears every slot, including the one being filled. The devices' pressed bytes stay, so a
    // held button shows up again at the next poll.
    for (ControlWord& word : ring) word = 0;
    readIndex = writeIndex;
    keyPendingBits = 0;
    keySlot = readIndex;
    gButtonRead = gButtonWrite;
    gLastControlWord = 0;
}

// Given null, it finds the first free slot, which Bind relies on.
int InputManager::SlotOf(const InputDevice* device) const {
    for (int s = 0; s < kDeviceSlots; ++s)
        if (devices[s] == device) return s;
    return -1;
}

int InputManager::Bind(InputDevice* device, int32_t type, int32_t index, uint32_t bits) {
    InputLockHold hold;
    if (!device) {
        if (!bits) return 1; // nothing carries no bits
        for (int s = 0; s < kDeviceSlots; ++s) {
            InputDevice* d = devices[s];
            if (!d) continue;
            for (InputBinding& b : bindings[s]) {
                // Removal needs the exact value: a binding of bits 3 is not removed by a request
                // for bits 1.
                if (b.bits != bits) continue;
                b.bits = 0;
                --d->bindingCount;
                --*d->GetUseCounter();
                if (d->bindingCount <= 0) {
                    d->bindingCount = 0;
                    // The last binding gone frees the slot for another device.
                    devices[s] = nullptr;
                    break;
                }
            }
        }
        return 1;
    }
    if (!bits || index < 0) return 0;
    if (type == kBindHeld || type == kBindPressed) {
        if (index >= device->buttonCount) return 0;
    } else if (type >= kBindAxisLow && type <= kBindAxisTowardHigh) {
        if (index >= device->axisCount) return 0;
    } else {
        return 0;
    }
    int s = SlotOf(device);
    if (s < 0) {
        s = SlotOf(nullptr);
        if (s < 0) return 0;
        devices[s] = device;
        device->bindingCount = 0;
        // ClearBindings empties the slots but leaves their old records, so these are wiped before
        // the slot is used again.
        for (InputBinding& b : bindings[s]) b.bits = 0;
    } else if (device->bindingCount > kBindingsPerDevice - 1) {
        return 0;
    }
    for (InputBinding& b : bindings[s]) {
        if (b.bits) continue;
        b = InputBinding{type, index, bits};
        ++device->bindingCount;
        // Kept in step with bindingCount, since ClearBindings subtracts that count from the
        // class's counter.
        ++*device->GetUseCounter();
        return 1;
    }
    return 0;
}

void InputManager::ClearBindings() {
    InputLockHold hold;
    for (InputDevice*& d : devices) {
        if (!d) continue;
        *d->GetUseCounter() -= d->bindingCount;
        d->bindingCount = 0;
        d = nullptr;
    }
}

void DestroyInputManager() {
    // The destructor clears the pointer under the lock once the polling thread has ended:
    // until then that thread may still post presses through it.
    delete gInputManager;
}

void PostButtonPress(InputDevice* device, int32_t code) {
    // A joystick press arrives here from a poll that already holds the lock, so the lock has to be
    // re-entrant.
    InputLockHold hold;
    // The cast is needed because the sum is an int: with the write index at 255 it would be 256
    // and never match a read index of 0.
    if (static_cast<uint8_t>(gButtonWrite + 1) != gButtonRead) {
        gButtonEvents[gButtonWrite++] = ButtonEvent{device, code};
    } else if (!gDropReported) {
        // Never a box here: this may be the polling thread under the lock.
        gDropPending = true;
    }
    if (gRunState == 1 && gInputManager) {
        InputManager& m = *gInputManager;
        // Drained at once, so the press joins the word at keySlot and keeps its place among the
        // polls.
        uint32_t bits = m.DrainButtonEvents();
        gLastKeyBits = bits;
        m.ring[m.keySlot] |= bits;
        m.keyPendingBits |= bits;
    }
}

void ResetButtonEvents() {
    InputLockHold hold;
    gButtonRead = gButtonWrite = 0;
    gDropPending = gDropReported = false;
}

void ReportDroppedInput() {
    {
        InputLockHold hold;
        if (!gDropPending) return;
        gDropPending = false;
        // Stops PostButtonPress from asking for another report until ResetButtonEvents clears the
        // flag.
        gDropReported = true;
    }
    ReportError(0, "Internal error", "Warning: unable to write input queue!\n");
}
