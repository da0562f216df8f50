// Input devices of one shape: axes (values 0 to 1 with their velocities) and buttons
// (pressed bytes). The keyboard and the mouse are filled from the window's messages,
// joysticks are read when the input manager polls them. Every new press is also posted to
// the input manager's button events.
#pragma once

#include "port/win32/sync.h"

#include <cstdint>

struct AxisRecord {
    float value; // 0 to 1, centre 0.5
    float previous;
    float velocity; // value change per 33.3 ms
    float low;
    float high; // high end, or the range for the mouse
    float scale;
};

class InputDevice {
public:
    InputDevice(int32_t axisCount, int32_t buttonCount);
    virtual ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // 1 when the device could be read.
    virtual int Poll() = 0;
    // The use counter of the device's class.
    virtual int32_t* GetUseCounter() = 0;

    // Index of the first pressed button, clearing its byte; -1 when none is pressed.
    int TakePressedButton();
    int IsAxisLow(int axis) const;
    int IsAxisHigh(int axis) const;

    int32_t bindingCount = 0;
    int32_t deviceNumber = 0;
    int32_t axisCount = 0;
    int32_t buttonCount = 0;
    AxisRecord* axes = nullptr;
    uint8_t* pressed = nullptr;
    uint32_t lastPollTime = 0;
};

class KeyboardDevice : public InputDevice {
public:
    KeyboardDevice();
    int Poll() override;
    int32_t* GetUseCounter() override;
};

class MouseDevice : public InputDevice {
public:
    explicit MouseDevice(int32_t buttonCount);
    int Poll() override;
    int32_t* GetUseCounter() override;
};

class JoystickDevice : public InputDevice {
public:
    static constexpr int kAxes = 6;
    static constexpr int kButtons = 32;
    explicit JoystickDevice(uint32_t id);
    int Poll() override;
    int32_t* GetUseCounter() override;
    // Axes set up from the driver's ranges (0 when its axis count was not 1 to 6).
    int32_t readAxes = 0;
};

extern int32_t gKeyboardUseCount;
extern int32_t gMouseUseCount;
extern int32_t gJoystickUseCount;

extern KeyboardDevice* gKeyboard;
extern int32_t gKeyboardCount;
extern MouseDevice* gMouse;
extern int32_t gMousePresent;
inline constexpr int kMaxJoysticks = 32;
extern JoystickDevice* gJoysticks[kMaxJoysticks];
extern int32_t gJoystickCount;
extern int32_t gMouseCaptured;
extern int32_t gMouseAlwaysActive;

// The input layer's lock (made by InitInputDevices, re-entrant for its owner).
extern port::win32::CRITICAL_SECTION* gInputLock;

// Holds gInputLock (when it exists) for a scope.
class InputLockHold {
public:
    InputLockHold();
    ~InputLockHold();
    InputLockHold(const InputLockHold&) = delete;
    InputLockHold& operator=(const InputLockHold&) = delete;

private:
    port::win32::CRITICAL_SECTION* section_;
};

void InitInputDevices();
void ShutdownInputDevices();
void InitMouseDevice();
// 1 when at least one joystick was found.
int EnumerateJoysticks();
int RescanJoysticks();

// Window handlers (the window procedure calls them on the game thread). keyFlags is the
// high word of the key message's parameter.
void OnKeyMessage(int virtualKey, int down, uint32_t keyFlags);
void OnMouseMove(int x, int y);
void OnLeftButtonDown(int x, int y, uint32_t keys);
void OnLeftButtonUp(int x, int y, uint32_t keys);
void OnRightButtonDown(int x, int y, uint32_t keys);
void OnRightButtonUp(int x, int y, uint32_t keys);
void OnMiddleButtonDown(int x, int y, uint32_t keys);
void OnMiddleButtonUp(int x, int y, uint32_t keys);

int UpdateMouseCapture();
void SetMouseCapture(int flag);
void SetMouseAlwaysActive(int flag);
