// The input manager: a polling thread turns the bound devices into one control word every
// 33 ms, kept in an eight-slot ring that the game thread drains; button presses also travel
// as events so that a press shorter than one poll is never lost.
#pragma once

#include "port/win32/sync.h"

#include <atomic>
#include <cstdint>

class InputDevice;

// 32 bits of rider actions and commands, one bit per action.
using ControlWord = uint32_t;

enum InputBindingType : int32_t {
    kBindHeld = 1,
    kBindPressed = 2,
    kBindAxisLow = 3,
    kBindAxisHigh = 4,
    kBindAxisTowardLow = 5,
    kBindAxisTowardHigh = 6,
};

struct InputBinding {
    int32_t type;
    int32_t index;
    uint32_t bits; // 0 = free
};

class InputManager {
public:
    static constexpr int kRingSize = 8;
    static constexpr int kDeviceSlots = 3;
    static constexpr int kBindingsPerDevice = 32;
    static constexpr uint32_t kPollPeriodMs = 33;

    InputManager();
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    ControlWord ReadControlWord();
    void MergeQueued();
    // Drops every word and press still waiting, and the last word handed out: what the
    // player did so far has been used up (by a screen it closed), the next reader starts
    // from nothing.
    void DiscardQueued();
    // 1 done, 0 refused. A null device removes every binding carrying exactly these bits.
    int Bind(InputDevice* device, int32_t type, int32_t index, uint32_t bits);
    void ClearBindings();

    // One pass of the polling thread (ring upkeep, bound devices, key slot); caller holds
    // gInputLock.
    void PollOnce();
    uint32_t PollBindings();
    // The bits of the queued button events; empties the queue. Caller holds gInputLock.
    uint32_t DrainButtonEvents();

    // Test hooks: polls completed so far, and whether the thread is waiting for the next
    // one (with the clock value at which it falls due).
    uint32_t PollCount() const { return pollCount_.load(); }
    bool NextPollDue(uint32_t* due) const;

    ControlWord ring[kRingSize] = {};
    uint32_t keyPendingBits = 0;
    uint32_t keySlot = 0;
    uint32_t readIndex = 0;
    uint32_t writeIndex = 0;
    InputDevice* devices[kDeviceSlots] = {};
    InputBinding bindings[kDeviceSlots][kBindingsPerDevice] = {};
    port::win32::HANDLE thread = nullptr;
    port::win32::HANDLE stopEvent = nullptr;

private:
    static port::win32::DWORD PollThread(void* self);
    void RunPolling();
    // Waits for the stop event until the clock reaches due.
    void WaitUntil(port::win32::DWORD due);
    int SlotOf(const InputDevice* device) const;

    std::atomic<uint32_t> pollCount_{0};
    // The clock value of the next poll, and for which poll it stands (count + 1); 0 = none.
    std::atomic<uint32_t> nextDue_{0};
    std::atomic<uint32_t> nextDueFor_{0};
};

// Null until the front end's start-up makes the manager.
extern InputManager* gInputManager;
// The last word handed out by ReadControlWord.
extern ControlWord gLastControlWord;
// The bits of the events translated by the last press during play.
extern uint32_t gLastKeyBits;

// Deletes the input manager and clears the pointer.
void DestroyInputManager();
// Queues a press of a button or key of the device (any thread).
void PostButtonPress(InputDevice* device, int32_t code);
// Empties the button-event queue.
void ResetButtonEvents();
// When a press was dropped from a full queue, shows the warning (once per run); game
// thread only: ReadControlWord calls it after leaving the lock.
void ReportDroppedInput();
