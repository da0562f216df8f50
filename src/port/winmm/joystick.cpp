/*
 * Presents SDL controllers, plain joysticks and scripted fakes as numbered joysticks in 16 slots,
 * where the slot index is the id callers use. Each position or capability query first feeds the
 * script, then takes the lock, and Lookup refreshes the list of devices before it hands out a
 * slot. ReadPosition gathers axes, buttons and hat from either kind of slot into one common form,
 * and joyGetPos and joyGetPosEx copy out the parts their callers want. The test hooks change fake
 * slots under the same lock.
 */
#include "port/winmm/joystick.h"

#include "port/win32/messageBox.h"
#include "port/winmm/joystickScript.h"
#include "port/winmm/time.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace port::winmm {
namespace {

constexpr int kSlotCount = 16;
constexpr DWORD kCentre = 32768;
// Positions this close to the centre read as centred when the dead zone is asked for.
constexpr DWORD kDeadZone = 2048;

// A slot's kind survives unplugging; `attached` tells whether it can be read. Only kEmpty slots
// are open to newcomers.
enum class SlotKind { kEmpty, kDevice, kFake };

struct Slot {
    SlotKind kind = SlotKind::kEmpty;
    bool attached = false;
    std::string name;
    int axes = 0;
    int buttons = 0;
    // Real devices.
    SDL_GameController* pad = nullptr;
    // Set for controllers as well, where it is borrowed from `pad` and must not be closed on its
    // own.
    SDL_Joystick* stick = nullptr;
    SDL_JoystickID instance = -1;
    // Kept after the device is pulled out, so that OpenDevice can recognise it and give back its
    // slot.
    SDL_JoystickGUID guid{};
    // Fake devices.
    DWORD position[kJoystickMaxAxes] = {kCentre, kCentre, kCentre, kCentre, kCentre, kCentre};
    DWORD buttonMask = 0;
};

struct Joysticks {
    std::mutex lock;
    Slot slots[kSlotCount];
    bool started = false;
    // Stays false when headless or when SDL fails to start, and then only fake joysticks can
    // appear.
    bool devicesOn = false; // SDL's joystick subsystem is ours to read
};

// The object is never deleted, so a thread still polling while the program exits finds a live
// mutex and slots.
Joysticks& State() {
    static Joysticks* state = new Joysticks;
    return *state;
}

// Caller holds the lock.
void StartLocked(Joysticks& j) {
    if (j.started) return;
    // Set before the attempt, so a failed start is not tried again on each poll.
    j.started = true;
    if (win32::IsHeadless()) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    // Read on demand by the polling thread, never through the event queue.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    j.devicesOn = true;
}

// Kind, name and GUID stay behind and reserve the slot for the device's return. Closing the
// controller also releases the joystick it lent, hence the either-or.
void CloseDevice(Slot& s) {
    if (s.pad)
        SDL_GameControllerClose(s.pad);
    else if (s.stick)
        SDL_JoystickClose(s.stick);
    s.pad = nullptr;
    s.stick = nullptr;
    s.instance = -1;
    s.attached = false;
}

bool SameGuid(const SDL_JoystickGUID& a, const SDL_JoystickGUID& b) {
    return std::memcmp(a.data, b.data, sizeof a.data) == 0;
}

// An id therefore stays with its device through unplugging. SDL's GUID describes a model more than
// a single unit, so two identical pads that were both pulled out may swap slots on return.
void OpenDevice(Joysticks& j, int deviceIndex) {
    SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(deviceIndex);
    // A device that comes back takes its old slot; a new one the first free slot.
    Slot* target = nullptr;
    for (Slot& s : j.slots)
        if (s.kind == SlotKind::kDevice && !s.attached && SameGuid(s.guid, guid)) {
            target = &s;
            break;
        }
    if (!target)
        for (Slot& s : j.slots)
            if (s.kind == SlotKind::kEmpty) {
                target = &s;
                break;
            }
    // With no slot free the device is ignored, and the next refresh tries it again.
    if (!target) return;
    // Everything is gathered in a separate slot first, so a device that fails to open leaves the
    // chosen slot as it was.
    Slot fresh;
    if (SDL_IsGameController(deviceIndex)) fresh.pad = SDL_GameControllerOpen(deviceIndex);
    // A controller that can't be opened as one falls back to the plain joystick interface.
    fresh.stick =
        fresh.pad ? SDL_GameControllerGetJoystick(fresh.pad) : SDL_JoystickOpen(deviceIndex);
    if (!fresh.stick) return;
    fresh.kind = SlotKind::kDevice;
    fresh.attached = true;
    fresh.instance = SDL_JoystickInstanceID(fresh.stick);
    fresh.guid = guid;
    const char* name =
        fresh.pad ? SDL_GameControllerName(fresh.pad) : SDL_JoystickName(fresh.stick);
    fresh.name = name ? name : "Joystick";
    if (fresh.pad) {
        fresh.axes = kJoystickMaxAxes;
        // Must match the length of kOrder in ReadDevice.
        fresh.buttons = 15;
    } else {
        fresh.axes = std::clamp(SDL_JoystickNumAxes(fresh.stick), 0, kJoystickMaxAxes);
        fresh.buttons = std::clamp(SDL_JoystickNumButtons(fresh.stick), 0, kJoystickMaxButtons);
    }
    *target = std::move(fresh);
}

// Notices devices plugged in or pulled out since the last call. Caller holds the lock.
void RefreshLocked(Joysticks& j) {
    StartLocked(j);
    if (!j.devicesOn) return;
    // Events are switched off, so SDL's device state and its list of devices move on only through
    // this call, which updates plain joysticks too.
    SDL_GameControllerUpdate();
    // Lost devices are closed before new ones are looked for, so that one plugged back in finds
    // its old slot released.
    for (Slot& s : j.slots)
        if (s.kind == SlotKind::kDevice && s.attached && !SDL_JoystickGetAttached(s.stick))
            CloseDevice(s);
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // Device indexes shift as devices come and go, so a device is matched by its instance id,
        // which SDL gives afresh on each connection.
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        bool known = false;
        for (const Slot& s : j.slots)
            known = known || (s.attached && s.kind == SlotKind::kDevice && s.instance == id);
        if (!known) OpenDevice(j, i);
    }
}

// Moves the signed range up to start at zero: -32768 becomes 0, 0 becomes 32768 (kCentre) and
// 32767 becomes 65535.
DWORD FromSigned(Sint16 v) {
    return static_cast<DWORD>(static_cast<int>(v) + 32768);
}
// Triggers run from 0 to 32767, so doubling gives 0 to 65534. A released trigger reads 0, not the
// centre.
DWORD FromTrigger(Sint16 v) {
    return static_cast<DWORD>(std::max(0, static_cast<int>(v))) * 2u;
}

// Pad directions push the X and Y axes to their ends.
void ApplyDirections(DWORD* position, bool left, bool right, bool up, bool down) {
    // The later test wins when opposite directions are held: right over left, down over up. With
    // nothing held the stick's own values remain.
    if (left) position[0] = 0;
    if (right) position[0] = kJoystickAxisMax;
    if (up) position[1] = 0;
    if (down) position[1] = kJoystickAxisMax;
}

// For a plain joystick only the axes it has are written, so the caller must fill `position`
// beforehand.
void ReadDevice(const Slot& s, DWORD* position, DWORD& buttons, DWORD& pov) {
    pov = JOY_POVCENTERED;
    buttons = 0;
    if (s.pad) {
        SDL_GameController* p = s.pad;
        position[0] = FromSigned(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTX));
        position[1] = FromSigned(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTY));
        position[2] = FromTrigger(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        position[3] = FromSigned(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_RIGHTX));
        position[4] = FromSigned(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_RIGHTY));
        position[5] = FromTrigger(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        // The place in this list is the bit in `buttons`: START is at index 8 and sets 0x100. The
        // shifts by 11 to 14 below pick out the directional pad, so they must follow any
        // reordering.
        static const SDL_GameControllerButton kOrder[15] = {SDL_CONTROLLER_BUTTON_A,
                                                            SDL_CONTROLLER_BUTTON_B,
                                                            SDL_CONTROLLER_BUTTON_LEFTSTICK,
                                                            SDL_CONTROLLER_BUTTON_X,
                                                            SDL_CONTROLLER_BUTTON_Y,
                                                            SDL_CONTROLLER_BUTTON_RIGHTSTICK,
                                                            SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                            SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                                            SDL_CONTROLLER_BUTTON_START,
                                                            SDL_CONTROLLER_BUTTON_BACK,
                                                            SDL_CONTROLLER_BUTTON_GUIDE,
                                                            SDL_CONTROLLER_BUTTON_DPAD_UP,
                                                            SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                                            SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                                            SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
        for (int i = 0; i < 15; ++i)
            if (SDL_GameControllerGetButton(p, kOrder[i])) buttons |= 1u << i;
        // The directional pad shows up both as buttons and on the X and Y axes, while `pov` stays
        // centred for a controller.
        ApplyDirections(position, buttons & (1u << 13), buttons & (1u << 14), buttons & (1u << 11),
                        buttons & (1u << 12));
        return;
    }
    for (int i = 0; i < s.axes; ++i) position[i] = FromSigned(SDL_JoystickGetAxis(s.stick, i));
    for (int i = 0; i < s.buttons; ++i)
        if (SDL_JoystickGetButton(s.stick, i)) buttons |= 1u << i;
    if (SDL_JoystickNumHats(s.stick) > 0) {
        Uint8 hat = SDL_JoystickGetHat(s.stick, 0);
        ApplyDirections(position, hat & SDL_HAT_LEFT, hat & SDL_HAT_RIGHT, hat & SDL_HAT_UP,
                        hat & SDL_HAT_DOWN);
        // Indexed by SDL's hat bits (up 1, right 2, down 4, left 8), with angles in hundredths of
        // a degree clockwise from up. Up and right together are 3 and give 4500. Combinations that
        // contradict each other, such as up with down (5), read as centred.
        static const DWORD kHatAngles[16] = {JOY_POVCENTERED,
                                             0,
                                             9000,
                                             4500,
                                             18000,
                                             JOY_POVCENTERED,
                                             13500,
                                             JOY_POVCENTERED,
                                             27000,
                                             31500,
                                             JOY_POVCENTERED,
                                             JOY_POVCENTERED,
                                             22500,
                                             JOY_POVCENTERED,
                                             JOY_POVCENTERED,
                                             JOY_POVCENTERED};
        pov = kHatAngles[hat & 0x0F];
    }
}

// The slot of an id that can be read now; else the error to answer. Caller holds the lock.
MMRESULT Lookup(Joysticks& j, UINT id, Slot*& slot) {
    slot = nullptr;
    if (id >= static_cast<UINT>(kSlotCount)) return JOYERR_PARMS;
    RefreshLocked(j);
    Slot& s = j.slots[id];
    if (s.kind == SlotKind::kEmpty || !s.attached) return JOYERR_UNPLUGGED;
    slot = &s;
    return JOYERR_NOERROR;
}

// Scripted joysticks change before every look at the joysticks.
void FeedScript() {
    // Called before the lock is taken: the test hooks lock the same mutex, which is not recursive,
    // so a script that used them under the lock would deadlock.
    FeedJoystickScript(timeGetTime());
}

MMRESULT ReadPosition(UINT id, DWORD flags, DWORD* position, DWORD& buttons, DWORD& pov) {
    FeedScript();
    Joysticks& j = State();
    std::lock_guard<std::mutex> hold(j.lock);
    Slot* s = nullptr;
    if (MMRESULT error = Lookup(j, id, s)) return error;
    // Axes the joystick lacks keep this value, so they read as resting.
    for (int i = 0; i < kJoystickMaxAxes; ++i) position[i] = kCentre;
    if (s->kind == SlotKind::kFake) {
        for (int i = 0; i < s->axes; ++i) position[i] = s->position[i];
        buttons = s->buttonMask;
        pov = JOY_POVCENTERED;
    } else {
        ReadDevice(*s, position, buttons, pov);
    }
    // Positions from 30721 to 34815 become 32768; 30720 and 34816 are left alone. Adding the zone
    // to the position, instead of subtracting the centre from it, keeps the unsigned arithmetic
    // from going below zero.
    if (flags & JOY_USEDEADZONE)
        for (int i = 0; i < kJoystickMaxAxes; ++i)
            if (position[i] + kDeadZone > kCentre && position[i] < kCentre + kDeadZone)
                position[i] = kCentre;
    return JOYERR_NOERROR;
}

// Null for an id out of range and for a slot that is empty or holds a real device, so the hooks
// can't disturb one. A detached fake is still found.
Slot* FakeSlot(Joysticks& j, int id) {
    if (id < 0 || id >= kSlotCount || j.slots[id].kind != SlotKind::kFake) return nullptr;
    return &j.slots[id];
}

} // namespace

UINT joyGetNumDevs() {
    FeedScript();
    Joysticks& j = State();
    std::lock_guard<std::mutex> hold(j.lock);
    RefreshLocked(j);
    // The number of slots, whether or not anything is plugged in; callers learn which ids are live
    // from the error of a position or capability query.
    return kSlotCount;
}

MMRESULT joyGetPos(UINT id, JOYINFO* info) {
    if (!info) return JOYERR_PARMS;
    DWORD position[kJoystickMaxAxes];
    DWORD buttons = 0, pov = 0;
    if (MMRESULT error = ReadPosition(id, 0, position, buttons, pov)) return error;
    info->wXpos = position[0];
    info->wYpos = position[1];
    info->wZpos = position[2];
    // This older structure reports the first four buttons alone: a mask of 0x112 is given as 0x02.
    info->wButtons = buttons & 0x0F;
    return JOYERR_NOERROR;
}

MMRESULT joyGetPosEx(UINT id, JOYINFOEX* info) {
    // The caller must set dwSize before the call, and dwFlags too, as it chooses what is filled
    // in. Fields not asked for keep their old contents.
    if (!info || info->dwSize < sizeof(JOYINFOEX)) return JOYERR_PARMS;
    DWORD position[kJoystickMaxAxes];
    DWORD buttons = 0, pov = 0;
    if (MMRESULT error = ReadPosition(id, info->dwFlags, position, buttons, pov)) return error;
    DWORD flags = info->dwFlags;
    DWORD* fields[kJoystickMaxAxes] = {&info->dwXpos, &info->dwYpos, &info->dwZpos,
                                       &info->dwRpos, &info->dwUpos, &info->dwVpos};
    // The six axis flags are consecutive bits in the order X, Y, Z, R, U, V, so `fields` must keep
    // that order.
    for (int i = 0; i < kJoystickMaxAxes; ++i)
        if (flags & (JOY_RETURNX << i)) *fields[i] = position[i];
    if (flags & JOY_RETURNBUTTONS) {
        info->dwButtons = buttons;
        DWORD held = 0;
        // Each step clears the lowest set bit, so the loop runs once per held button: 1011, 1010,
        // 1000, 0 gives 3.
        for (DWORD b = buttons; b; b &= b - 1) ++held;
        info->dwButtonNumber = held;
    }
    if (flags & JOY_RETURNPOV) info->dwPOV = pov;
    return JOYERR_NOERROR;
}

MMRESULT joyGetDevCapsA(UINT id, JOYCAPSA* caps, UINT size) {
    if (!caps || size < sizeof(JOYCAPSA)) return JOYERR_PARMS;
    FeedScript();
    Joysticks& j = State();
    std::lock_guard<std::mutex> hold(j.lock);
    Slot* s = nullptr;
    if (MMRESULT error = Lookup(j, id, s)) return error;
    *caps = JOYCAPSA{};
    std::snprintf(caps->szPname, sizeof caps->szPname, "%s", s->name.c_str());
    UINT* maxima[kJoystickMaxAxes] = {&caps->wXmax, &caps->wYmax, &caps->wZmax,
                                      &caps->wRmax, &caps->wUmax, &caps->wVmax};
    // The minimums stay at zero from the reset above. The maximum is given for all six axes, even
    // those the joystick lacks, and wNumAxes tells how many are real.
    for (UINT* m : maxima) *m = kJoystickAxisMax;
    caps->wNumAxes = static_cast<UINT>(s->axes);
    caps->wNumButtons = static_cast<UINT>(s->buttons);
    caps->wMaxButtons = kJoystickMaxButtons;
    return JOYERR_NOERROR;
}

// --- test hooks

int AttachFakeJoystick(const FakeJoystickSpec& spec) {
    Joysticks& j = State();
    std::lock_guard<std::mutex> hold(j.lock);
    StartLocked(j);
    for (int i = 0; i < kSlotCount; ++i) {
        Slot& s = j.slots[i];
        if (s.kind != SlotKind::kEmpty) continue;
        s = Slot{};
        s.kind = SlotKind::kFake;
        s.attached = true;
        s.name = spec.name ? spec.name : "Test Pad";
        s.axes = std::clamp(spec.axes, 0, kJoystickMaxAxes);
        s.buttons = std::clamp(spec.buttons, 0, kJoystickMaxButtons);
        return i;
    }
    return -1;
}

void DetachFakeJoystick(int id) {
    Joysticks& j = State();
    std::lock_guard<std::mutex> hold(j.lock);
    // The slot keeps its name, axes and buttons, so reattaching brings the same joystick back
    // under the same id, with any changes made meanwhile.
    if (Slot* s = FakeSlot(j, id)) s->attached = false;
}

void ReattachFakeJoystick(int id) {
    Joysticks& j = State();
    std::lock_guard<std::mutex> hold(j.lock);
    if (Slot* s = FakeSlot(j, id)) s->attached = true;
}

void SetFakeJoystickAxis(int id, int axis, DWORD position) {
    Joysticks& j = State();
    std::lock_guard<std::mutex> hold(j.lock);
    Slot* s = FakeSlot(j, id);
    // An axis beyond the fake's own count is stored, but ReadPosition doesn't report it.
    if (s && axis >= 0 && axis < kJoystickMaxAxes)
        s->position[axis] = std::min(position, kJoystickAxisMax);
}

void SetFakeJoystickButton(int id, int button, bool down) {
    Joysticks& j = State();
    std::lock_guard<std::mutex> hold(j.lock);
    Slot* s = FakeSlot(j, id);
    if (!s || button < 0 || button >= kJoystickMaxButtons) return;
    if (down)
        s->buttonMask |= 1u << button;
    else
        s->buttonMask &= ~(1u << button);
}

void ResetFakeJoysticks() {
    Joysticks& j = State();
    std::lock_guard<std::mutex> hold(j.lock);
    // Detached fakes are emptied too, which frees their ids for the next joystick of either kind.
    // Slots of real devices are untouched.
    for (Slot& s : j.slots)
        if (s.kind == SlotKind::kFake) s = Slot{};
}

} // namespace port::winmm
