/*
 * Keeps keyboard, mouse and joystick state as axis records and button bytes, and posts an event
 * for each new press. Window handlers write the keyboard and mouse state, while
 * JoystickDevice::Poll asks the driver; both paths take gInputLock because polling runs on another
 * thread. Mouse input is accepted while the mouse is captured or marked always active.
 * InitInputDevices builds what is missing, and ShutdownInputDevices ends the input manager before
 * it frees the lock and the devices that the manager's thread uses.
 */
#include "platform/input/inputDevice.h"

#include "platform/core/clock.h"
#include "platform/display/displayDevice.h"
#include "platform/input/rInput.h"
#include "platform/shell/main.h"
#include "port/win32/keyboard.h"
#include "port/winmm/joystick.h"

#include <algorithm>

using namespace port::winmm;

int32_t gKeyboardUseCount = 0;
int32_t gMouseUseCount = 0;
int32_t gJoystickUseCount = 0;

KeyboardDevice* gKeyboard = nullptr;
int32_t gKeyboardCount = 0;
MouseDevice* gMouse = nullptr;
int32_t gMousePresent = 0;
JoystickDevice* gJoysticks[kMaxJoysticks] = {};
int32_t gJoystickCount = 0;
int32_t gMouseCaptured = 0;
int32_t gMouseAlwaysActive = 0;

port::win32::CRITICAL_SECTION* gInputLock = nullptr;

namespace {

// High word of the key parameter.
constexpr uint32_t kKeyFlagExtended = 0x0100;
// Set when the key was already down before the message, which marks keyboard auto-repeat.
constexpr uint32_t kKeyFlagPrevious = 0x4000;
// Set when the key is being released.
constexpr uint32_t kKeyFlagTransition = 0x8000;

constexpr float kMsPerVelocityUnit = 0.03f; // velocities are per 33.3 ms

// The front end's picture, for a mouse made before the display.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

void CentreAxis(AxisRecord& a) {
    a.value = 0.5f;
    a.previous = 0.0f;
    a.velocity = 0.0f;
}

// Elapsed is in milliseconds and must not be zero, which both callers check. A move from 0.5 to
// 0.6 in 10 ms gives 0.1 / (10 x 0.03), about 0.33.
void UpdateVelocities(InputDevice& d, int count, uint32_t elapsed) {
    for (int i = 0; i < count; ++i) {
        AxisRecord& a = d.axes[i];
        a.velocity = (a.value - a.previous) / (static_cast<float>(elapsed) * kMsPerVelocityUnit);
        a.previous = a.value;
    }
}

void MouseButton(int button, int down) {
    if (!((gMouse && gMouseCaptured) || gMouseAlwaysActive)) return;
    // A button the mouse does not have is ignored: with a count of 2, the middle button (index 2)
    // stops here.
    if (!gMouse || gMouse->buttonCount <= button) return;
    InputLockHold hold;
    gMouse->pressed[button] = down ? 1 : 0;
    if (down) PostButtonPress(gMouse, button);
}

// Needs the polling thread kept out: EnumerateJoysticks holds the lock around it, and at shutdown
// that thread has already ended.
void DestroyJoysticks() {
    for (JoystickDevice*& j : gJoysticks) {
        delete j;
        j = nullptr;
    }
    gJoystickCount = 0;
}

} // namespace

// --- devices

InputDevice::InputDevice(int32_t axisCount_, int32_t buttonCount_)
    : axisCount(std::max(axisCount_, 0)), buttonCount(std::max(buttonCount_, 0)) {
    // The trailing parentheses zero the records. A count of zero leaves the pointer null, which
    // the destructor's delete accepts.
    if (axisCount > 0) axes = new AxisRecord[static_cast<std::size_t>(axisCount)]();
    if (buttonCount > 0) pressed = new uint8_t[static_cast<std::size_t>(buttonCount)]();
}

InputDevice::~InputDevice() {
    delete[] axes;
    delete[] pressed;
}

// Lowest index first, one press for each call. Clearing the byte of a joystick button that is
// still held makes the next Poll see it as a new press and post it again.
int InputDevice::TakePressedButton() {
    InputLockHold hold;
    for (int i = 0; i < buttonCount; ++i) {
        if (pressed[i]) {
            pressed[i] = 0;
            return i;
        }
    }
    return -1;
}

int InputDevice::IsAxisLow(int axis) const {
    // The range test comes first, so a bad axis number answers 0 without touching the array.
    // Exactly 0.25 is not low.
    return axis >= 0 && axis < axisCount && axes[axis].value < 0.25f ? 1 : 0;
}

int InputDevice::IsAxisHigh(int axis) const {
    return axis >= 0 && axis < axisCount && axes[axis].value > 0.75f ? 1 : 0;
}

// One byte for each virtual-key code from 0 to 255, and no axes.
KeyboardDevice::KeyboardDevice() : InputDevice(0, 256) {}
int KeyboardDevice::Poll() {
    // Nothing to fetch: OnKeyMessage keeps the bytes up to date.
    return 1;
}
int32_t* KeyboardDevice::GetUseCounter() {
    return &gKeyboardUseCount;
}

MouseDevice::MouseDevice(int32_t buttons) : InputDevice(2, buttons) {}

int MouseDevice::Poll() {
    uint32_t now = ElapsedMicroseconds() / 1000u;
    uint32_t elapsed = now - lastPollTime;
    // Leaves lastPollTime alone, so short gaps add up: of two polls 3 ms apart, the second sees 6
    // ms and updates.
    if (elapsed < 5) return 1;
    UpdateVelocities(*this, axisCount, elapsed);
    lastPollTime = now;
    return 1;
}

int32_t* MouseDevice::GetUseCounter() {
    return &gMouseUseCount;
}

// The base allocates all 6 axes and 32 buttons; the counts are lowered afterwards to what the
// driver reports. A driver that fails to answer leaves a device with both counts at 0.
JoystickDevice::JoystickDevice(uint32_t id) : InputDevice(kAxes, kButtons) {
    deviceNumber = static_cast<int32_t>(id);
    JOYCAPSA caps{};
    if (joyGetDevCapsA(id, &caps, sizeof caps) != JOYERR_NOERROR) {
        buttonCount = 0;
        axisCount = 0;
        return;
    }
    // The records hold 6 axes and 32 buttons; a driver claiming more gets no more.
    buttonCount = static_cast<int32_t>(std::min<uint32_t>(caps.wNumButtons, kButtons));
    axisCount = static_cast<int32_t>(std::min<uint32_t>(caps.wNumAxes, kAxes));
    if (caps.wNumAxes < 1 || caps.wNumAxes > static_cast<uint32_t>(kAxes)) return;
    const uint32_t ranges[kAxes][2] = {{caps.wXmin, caps.wXmax}, {caps.wYmin, caps.wYmax},
                                       {caps.wZmin, caps.wZmax}, {caps.wRmin, caps.wRmax},
                                       {caps.wUmin, caps.wUmax}, {caps.wVmin, caps.wVmax}};
    readAxes = axisCount;
    for (int i = 0; i < readAxes; ++i) {
        uint32_t m = ranges[i][0];
        // A maximum below the minimum is raised to it, so the unsigned subtraction below cannot
        // wrap.
        uint32_t M = std::max(ranges[i][1], m);
        // Only the middle half of the travel is spread over 0 to 1. A range of 0 to 65535 gives
        // low 16383 and high 49152, so readings in the outer quarters clamp to 0 or 1.
        uint32_t low = m + (M - m) / 4;
        uint32_t high = M - (M - m) / 4;
        AxisRecord& a = axes[i];
        a.low = static_cast<float>(low);
        a.high = static_cast<float>(high);
        // A driver range without width leaves the axis centred.
        a.scale = high > low ? 1.0f / static_cast<float>(high - low) : 0.0f;
        a.value = 0.5f;
        a.velocity = 0.0f;
    }
}

int JoystickDevice::Poll() {
    InputLockHold hold;
    JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL | JOY_RETURNCENTERED | JOY_USEDEADZONE;
    MMRESULT result = joyGetPosEx(static_cast<uint32_t>(deviceNumber), &info);
    // An unplugged stick is put at rest, so no direction or button stays held. Other errors keep
    // the last state. Both answer 0, and the manager then skips the device's bindings.
    if (result == JOYERR_UNPLUGGED) {
        for (int i = 0; i < axisCount; ++i) CentreAxis(axes[i]);
        std::fill(pressed, pressed + buttonCount, uint8_t{0});
        return 0;
    }
    if (result != JOYERR_NOERROR) return 0;
    const uint32_t positions[kAxes] = {info.dwXpos, info.dwYpos, info.dwZpos,
                                       info.dwRpos, info.dwUpos, info.dwVpos};
    for (int i = 0; i < readAxes; ++i) {
        AxisRecord& a = axes[i];
        if (a.scale == 0.0f) continue;
        float v = (static_cast<float>(positions[i]) - a.low) * a.scale;
        a.value = std::clamp(v, 0.0f, 1.0f);
    }
    for (int i = 0; i < buttonCount; ++i) {
        // The button count is capped at 32, so the shift stays within the word.
        uint32_t bit = 1u << i;
        uint8_t now = (info.dwButtons & bit) == bit ? 1 : 0;
        // Compares with the byte from the last read, so a held button is posted once; the byte
        // must be overwritten after this test.
        if (now && !pressed[i]) PostButtonPress(this, i);
        pressed[i] = now;
    }
    uint32_t now = ElapsedMilliseconds();
    // Unsigned subtraction survives the counter's wrap: from 4294967290 to 4 is 10 ms.
    uint32_t elapsed = now - lastPollTime;
    lastPollTime = now;
    // Two reads in the same millisecond keep the velocities they had.
    if (elapsed > 0) UpdateVelocities(*this, axisCount, elapsed);
    return 1;
}

int32_t* JoystickDevice::GetUseCounter() {
    return &gJoystickUseCount;
}

// --- lock

InputLockHold::InputLockHold() : section_(gInputLock) {
    // The pointer is remembered at construction, so the destructor leaves the same section that
    // was entered even if the global has changed since. While no lock exists, holding does
    // nothing.
    if (section_) port::win32::EnterCriticalSection(section_);
}

InputLockHold::~InputLockHold() {
    if (section_) port::win32::LeaveCriticalSection(section_);
}

// --- set-up and shut-down

void InitInputDevices() {
    // Makes only what does not exist yet, so a second call changes nothing.
    if (!gKeyboard && port::win32::GetKeyboardType(0) != 0) {
        gKeyboard = new KeyboardDevice;
        gKeyboardCount = 1;
    }
    InitMouseDevice();
    if (gJoystickCount == 0) EnumerateJoysticks();
    // The input manager makes the lock itself when it is built first, so an existing one is kept.
    if (!gInputLock) {
        gInputLock = new port::win32::CRITICAL_SECTION;
        port::win32::InitializeCriticalSection(gInputLock);
    }
}

void ShutdownInputDevices() {
    // The manager's thread reads the devices: it ends first.
    if (gInputManager) DestroyInputManager();
    // From here on InputLockHold guards nothing, so no other thread may still use the devices.
    if (gInputLock) {
        port::win32::DeleteCriticalSection(gInputLock);
        delete gInputLock;
        gInputLock = nullptr;
    }
    // Must come before the mouse is deleted, since SetMouseCapture ignores a null mouse.
    if (gMouse && gMouse->bindingCount) SetMouseCapture(0);
    DestroyJoysticks();
    delete gMouse;
    gMouse = nullptr;
    gMousePresent = 0;
    delete gKeyboard;
    gKeyboard = nullptr;
    gKeyboardCount = 0;
    // Queued events hold plain device pointers, so they are dropped along with the devices.
    ResetButtonEvents();
}

void InitMouseDevice() {
    if (gMouseButtons <= 0 || gMouse) return;
    gMouse = new MouseDevice(gMouseButtons);
    gMousePresent = 1;
    // The window hands over positions in the picture's own pixels, whatever the desktop,
    // window and scaling: the axes span the picture, as the menus read them.
    int width = kPictureWidth, height = kPictureHeight;
    if (gDisplay && gDisplay->width > 0 && gDisplay->height > 0) {
        width = gDisplay->width;
        height = gDisplay->height;
    }
    const float ranges[2] = {static_cast<float>(width), static_cast<float>(height)};
    for (int i = 0; i < 2; ++i) {
        AxisRecord& a = gMouse->axes[i];
        a.value = 0.5f;
        a.velocity = 0.0f;
        a.low = 0.0f;
        a.high = ranges[i];
        // On a 640-pixel picture, x = 320 becomes 0.5.
        a.scale = 1.0f / ranges[i];
    }
}

int EnumerateJoysticks() {
    uint32_t count = std::min<uint32_t>(joyGetNumDevs(), kMaxJoysticks);
    if (count == 0) return 0;
    JoystickDevice* found[kMaxJoysticks] = {};
    int made = 0;
    for (uint32_t id = 0; id < count; ++id) {
        JOYINFO info{};
        // Ids that do not answer leave no gap: if 0 and 2 answer, they fill slots 0 and 1, while
        // deviceNumber keeps the driver's id 2.
        if (joyGetPos(id, &info) == JOYERR_NOERROR) found[made++] = new JoystickDevice(id);
    }
    // The driver is questioned before the lock is taken, so the polling thread waits only for the
    // exchange of the list.
    InputLockHold hold;
    DestroyJoysticks();
    std::copy(found, found + made, gJoysticks);
    gJoystickCount = made;
    return 1;
}

int RescanJoysticks() {
    // With any joystick known the list stays as it is, so device pointers already bound are not
    // replaced.
    if (gJoystickCount != 0) return 0;
    return EnumerateJoysticks();
}

// --- window handlers

void OnKeyMessage(int virtualKey, int down, uint32_t keyFlags) {
    // Drops auto-repeat, so holding a key down posts a single press.
    if (down && (keyFlags & kKeyFlagPrevious) && !(keyFlags & kKeyFlagTransition)) return;
    if (!(keyFlags & kKeyFlagExtended)) {
        // The numeric pad's arrows (NumLock off) bind apart from the arrow keys.
        switch (virtualKey) {
        // Left becomes 100, the code of numeric pad 4; up, right and down become those of 8, 6 and
        // 2.
        case 37:
            virtualKey = 100;
            break;
        case 38:
            virtualKey = 104;
            break;
        case 39:
            virtualKey = 102;
            break;
        case 40:
            virtualKey = 98;
            break;
        default:
            break;
        }
    }
    // Tested after the remapping, because the code is used directly as an index into 256 bytes.
    if (!gKeyboard || virtualKey < 0 || virtualKey >= 256) return;
    // Under the lock, so that the polling thread never reads a byte while it changes.
    InputLockHold hold;
    gKeyboard->pressed[virtualKey] = down ? 1 : 0;
    if (down) PostButtonPress(gKeyboard, virtualKey);
}

void OnMouseMove(int x, int y) {
    // The always-active flag can be set without a mouse, hence the second test of the pointer.
    if (!((gMouse && gMouseCaptured) || gMouseAlwaysActive) || !gMouse) return;
    const int position[2] = {x, y};
    InputLockHold hold;
    for (int i = 0; i < 2; ++i) {
        AxisRecord& a = gMouse->axes[i];
        a.value = (static_cast<float>(position[i]) - a.low) * a.scale;
    }
}

void OnLeftButtonDown(int, int, uint32_t) {
    MouseButton(0, 1);
}
void OnLeftButtonUp(int, int, uint32_t) {
    MouseButton(0, 0);
}
void OnRightButtonDown(int, int, uint32_t) {
    MouseButton(1, 1);
}
void OnRightButtonUp(int, int, uint32_t) {
    MouseButton(1, 0);
}
void OnMiddleButtonDown(int, int, uint32_t) {
    MouseButton(2, 1);
}
void OnMiddleButtonUp(int, int, uint32_t) {
    MouseButton(2, 0);
}

int UpdateMouseCapture() {
    // The answer is the state wanted by the application, the window and the menu; it is returned
    // even when an unbound mouse leaves gMouseCaptured unchanged.
    int capture = gAppActive && gWindowActive && !gMenuOpen ? 1 : 0;
    if (gMouse && gMouse->bindingCount) gMouseCaptured = capture;
    return capture;
}

void SetMouseCapture(int flag) {
    if (gMouse && gMouse->bindingCount) gMouseCaptured = flag;
}

void SetMouseAlwaysActive(int flag) {
    gMouseAlwaysActive = flag;
}
