/*
 * Drives a force-feedback stick through SDL haptics, behind entries that FindEntry hands out by
 * name. Each entry locks the one shared Stick and first offers the call to the test stick, which
 * records and answers it when plugged in; otherwise the entry acts on the SDL device. A caller
 * selects a port, initialises the stick, then sends effects in any order with enabling forces: an
 * effect slot filled while forces are off is uploaded and waits. Closing the stick drops the
 * effects and turns forces off again, so both must be repeated after the next initialisation.
 */
#include "port/iforce/iforce.h"

#include "port/win32/messageBox.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace port::iforce {
namespace {

// The values index Stick::effects, so each kind has one slot and a new call of that kind replaces
// the old effect. A kind added before kEffectCount also needs its own -1 in that array's
// initialiser, because a missing one becomes 0, which counts as a live effect id.
enum Effect { kJolt, kVector, kXSpring, kYSpring, kYVibration, kBuffeting, kEffectCount };

// One full swing every 60 ms is roughly 17 per second.
constexpr Uint16 kBuffetingPeriodMs = 60;

struct Stick {
    // Guards every field below. It is not recursive, so an entry must not call another entry;
    // shared work goes into helpers that take the Stick and expect the lock to be held.
    std::mutex lock;
    // Counts from 1 and is shared by the real and the test stick, so a port chosen for one still
    // holds for the other.
    int port = 1;
    // Test stick.
    int fakePort = 0;
    bool fakeSucceeds = true;
    std::vector<StickCall> calls;
    // Real device.
    bool hapticStarted = false;
    // Owned here from InitStick to CloseStick; null means that no device is open.
    SDL_Haptic* haptic = nullptr;
    bool rumble = false;
    bool forcesOn = false;
    // SDL effect ids by Effect, -1 for an empty slot. They are valid only for the device now open.
    int effects[kEffectCount] = {-1, -1, -1, -1, -1, -1};
};

// Created on first use and never deleted, so calls made while the program's static objects are
// being destroyed still find a live lock and state.
Stick& State() {
    static Stick* stick = new Stick;
    return *stick;
}

// With the test stick plugged in: records the call and gives its answer in result.
bool AnsweredByFake(Stick& s, const char* name, std::vector<int> args, int& result) {
    // Port 0 means no test stick, and the entry goes on to the real device.
    if (!s.fakePort) return false;
    s.calls.push_back({name, std::move(args)});
    if (std::strcmp(name, "_SetJoystickPort") == 0) {
        // args has been moved into the record, so the port is read back from there.
        s.port = s.calls.back().args[0];
        result = 1;
    } else if (std::strcmp(name, "_InitStick") == 0) {
        // With the test stick on port 2, initialising after selecting port 2 gives 1 and after
        // port 1 gives 0. The success switch plays no part in this answer.
        result = s.port == s.fakePort ? 1 : 0;
    } else {
        result = s.fakeSucceeds ? 1 : 0;
    }
    return true;
}

bool StartHaptics(Stick& s) {
    // Only a successful start is remembered, so a failed one is tried again at the next call.
    if (!s.hapticStarted) s.hapticStarted = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    return s.hapticStarted;
}

// Maps -100..100 to SDL's signed range: 50 gives 50 * 32767 / 100 = 16383, and 250 is first cut to
// 100, giving 32767. Clamping before multiplying also keeps the product within int.
Sint16 Level(int hundredths) {
    int v = std::clamp(hundredths, -100, 100);
    return static_cast<Sint16>(v * 32767 / 100);
}

// Like Level but without a negative side: -20 becomes 0. The top value 32767 still fits the signed
// coefficient that Spring casts it to.
Uint16 Coefficient(int hundredths) {
    int v = std::clamp(hundredths, 0, 100);
    return static_cast<Uint16>(v * 32767 / 100);
}

void DropEffect(Stick& s, Effect which) {
    if (s.haptic && s.effects[which] >= 0) {
        SDL_HapticStopEffect(s.haptic, s.effects[which]);
        SDL_HapticDestroyEffect(s.haptic, s.effects[which]);
    }
    // The slot is emptied even when no device is open, so no id outlives its effect.
    s.effects[which] = -1;
}

void DropAll(Stick& s) {
    for (int i = 0; i < kEffectCount; ++i) DropEffect(s, static_cast<Effect>(i));
    if (s.haptic) SDL_HapticStopAll(s.haptic);
}

// False without an open device too, so callers that take their fallback must still check for the
// device themselves.
bool Supports(const Stick& s, Uint16 type) {
    return s.haptic && (SDL_HapticQuery(s.haptic) & type) != 0;
}

// Uploads (or updates) the effect in its slot and runs it while forces are on.
int Play(Stick& s, Effect which, SDL_HapticEffect& effect, Uint32 iterations) {
    if (!s.haptic) return 0;
    // A reference into the slot: when the update fails, DropEffect sets it to -1, and the next
    // line then creates the effect afresh.
    int& id = s.effects[which];
    if (id >= 0 && SDL_HapticUpdateEffect(s.haptic, id, &effect) != 0) DropEffect(s, which);
    if (id < 0) id = SDL_HapticNewEffect(s.haptic, &effect);
    if (id < 0) return 0;
    // With forces off the upload alone counts as success, and EnableForces starts the lasting
    // effects later. A failed run returns 0 but leaves the effect in its slot.
    if (s.forcesOn && SDL_HapticRunEffect(s.haptic, id, iterations) != 0) return 0;
    return 1;
}

// Fallback for devices without the wanted effect type. It returns 0 when the device cannot rumble,
// and 1 without playing when forces are off; no slot remembers such a rumble. SDL takes the
// strength as 0 to 1, so 40 becomes 0.4.
int Rumble(Stick& s, int hundredths, Uint32 milliseconds) {
    if (!s.rumble || !s.forcesOn) return s.rumble ? 1 : 0;
    float strength = static_cast<float>(std::clamp(hundredths, 0, 100)) / 100.0f;
    return SDL_HapticRumblePlay(s.haptic, strength, milliseconds) == 0 ? 1 : 0;
}

// Stops and forgets one effect (and a rumble standing in for it).
int ClearEffect(Stick& s, Effect which, bool rumbleToo) {
    if (!s.haptic) return 0;
    DropEffect(s, which);
    // The device has a single rumble, shared by every effect that falls back to it, so this stops
    // it whichever call started it.
    if (rumbleToo && s.rumble) SDL_HapticRumbleStop(s.haptic);
    return 1;
}

// Gives only the direction; how strong the force is goes separately into the effect's level or
// magnitude.
SDL_HapticDirection Cartesian(int x, int y) {
    SDL_HapticDirection d{};
    d.type = SDL_HAPTIC_CARTESIAN;
    d.dir[0] = x;
    d.dir[1] = y;
    return d;
}

// --- entries

#define FAKE(name, ...)                                                                            \
    Stick& s = State();                                                                            \
    std::lock_guard<std::mutex> hold(s.lock);                                                      \
    if (int answer = 0; AnsweredByFake(s, name, {__VA_ARGS__}, answer)) return answer

// Only stores the port. An open device stays as it is until CloseStick and a new InitStick.
int SetJoystickPort(int port) {
    FAKE("_SetJoystickPort", port);
    s.port = port;
    return 1;
}

// Opens the device on the chosen port. The argument is ignored, and the test record always shows 0
// for it. If a device is already open the answer is 1 without opening another.
int InitStick(int) {
    FAKE("_InitStick", 0);
    if (win32::IsHeadless() || s.haptic) return s.haptic ? 1 : 0;
    // SDL reports an error as a negative count, which the upper bound rejects as well.
    if (!StartHaptics(s) || s.port < 1 || s.port > SDL_NumHaptics()) return 0;
    // Ports count from 1 and SDL devices from 0, so port 1 opens device 0.
    s.haptic = SDL_HapticOpen(s.port - 1);
    if (!s.haptic) return 0;
    // Set only when the rumble is also initialised, since SDL cannot play one before that.
    s.rumble =
        SDL_HapticRumbleSupported(s.haptic) == SDL_TRUE && SDL_HapticRumbleInit(s.haptic) == 0;
    if (SDL_HapticQuery(s.haptic) & SDL_HAPTIC_GAIN) SDL_HapticSetGain(s.haptic, 100);
    return 1;
}

int CloseStick() {
    FAKE("_CloseStick");
    // Effects go first, because their ids mean nothing once the device is closed.
    DropAll(s);
    if (s.haptic) SDL_HapticClose(s.haptic);
    s.haptic = nullptr;
    s.rumble = false;
    s.forcesOn = false;
    return 1;
}

int EnableForces() {
    FAKE("_EnableForces");
    if (!s.haptic) return 0;
    s.forcesOn = true;
    if (Supports(s, SDL_HAPTIC_PAUSE)) SDL_HapticUnpause(s.haptic);
    // Lasting effects sent while forces were off (or stopped with them) start now; a jolt
    // that was missed stays missed.
    for (int i = 0; i < kEffectCount; ++i)
        if (i != kJolt && s.effects[i] >= 0) SDL_HapticRunEffect(s.haptic, s.effects[i], 1);
    return 1;
}

// Silences the device but keeps the effects in their slots, so EnableForces can start them again.
// Devices that cannot pause have their effects stopped instead.
int DisableForces() {
    FAKE("_DisableForces");
    if (!s.haptic) return 0;
    s.forcesOn = false;
    if (Supports(s, SDL_HAPTIC_PAUSE))
        SDL_HapticPause(s.haptic);
    else
        SDL_HapticStopAll(s.haptic);
    if (s.rumble) SDL_HapticRumbleStop(s.haptic);
    return 1;
}

// Destroys the effects rather than just stopping them, so EnableForces has nothing to restart.
// Whether forces are on does not change.
int ClearForces() {
    FAKE("_ClearForces");
    if (!s.haptic) return 0;
    DropAll(s);
    if (s.rumble) SDL_HapticRumbleStop(s.haptic);
    return 1;
}

int Jolt(int magnitude, int direction, int duration) {
    FAKE("_Jolt", magnitude, direction, duration);
    // At least 1 ms: a negative duration cast to unsigned would otherwise last for weeks.
    Uint32 length = static_cast<Uint32>(std::max(duration, 1));
    if (!Supports(s, SDL_HAPTIC_CONSTANT)) return Rumble(s, magnitude, length);
    SDL_HapticEffect e{};
    e.type = SDL_HAPTIC_CONSTANT;
    e.constant.direction.type = SDL_HAPTIC_POLAR;
    // SDL wants hundredths of a degree from 0 to 35999. C++ remainders keep the sign, hence the
    // added turn: -90 becomes 270 and then 27000, while 450 becomes 90 and then 9000.
    e.constant.direction.dir[0] = ((direction % 360) + 360) % 360 * 100;
    e.constant.length = length;
    e.constant.level = Level(magnitude);
    return Play(s, kJolt, e, 1);
}

int XYVectorForce(int x, int y) {
    FAKE("_XYVectorForce", x, y);
    // A device without constant forces accepts the call and does nothing; without a device the
    // answer is 0.
    if (!Supports(s, SDL_HAPTIC_CONSTANT)) return s.haptic ? 1 : 0;
    SDL_HapticEffect e{};
    e.type = SDL_HAPTIC_CONSTANT;
    e.constant.direction = Cartesian(x, y);
    e.constant.length = SDL_HAPTIC_INFINITY;
    // The strength is the vector's length: (30, 40) gives 50 and a level of 16383, while (100,
    // 100) gives 141, which Level cuts to 100.
    e.constant.level = Level(static_cast<int>(std::lround(std::hypot(x, y))));
    return Play(s, kVector, e, 1);
}

int VectorForceClear() {
    FAKE("_VectorForceClear");
    return ClearEffect(s, kVector, false);
}

// A spring on one axis: a = stiffness, b = centre offset, c = dead band.
int Spring(Stick& s, Effect which, int axis, int a, int b, int c) {
    if (!Supports(s, SDL_HAPTIC_SPRING)) return s.haptic ? 1 : 0;
    SDL_HapticEffect e{};
    e.type = SDL_HAPTIC_SPRING;
    e.condition.direction = Cartesian(axis == 0 ? 1 : 0, axis == 1 ? 1 : 0);
    e.condition.length = SDL_HAPTIC_INFINITY;
    // Full saturation on both sides, so the cap does not hold the force below what the coefficient
    // asks for. The other axes keep their zeros from the initialiser and add no force.
    e.condition.right_sat[axis] = e.condition.left_sat[axis] = 0xFFFF;
    e.condition.right_coeff[axis] = e.condition.left_coeff[axis] =
        static_cast<Sint16>(Coefficient(a));
    e.condition.center[axis] = Level(b);
    e.condition.deadband[axis] = Coefficient(c);
    return Play(s, which, e, 1);
}

int XSpring(int a, int b, int c) {
    FAKE("_XSpring", a, b, c);
    return Spring(s, kXSpring, 0, a, b, c);
}

int YSpring(int a, int b, int c) {
    FAKE("_YSpring", a, b, c);
    return Spring(s, kYSpring, 1, a, b, c);
}

int XSpringClear() {
    FAKE("_XSpringClear");
    return ClearEffect(s, kXSpring, false);
}

int YSpringClear() {
    FAKE("_YSpringClear");
    return ClearEffect(s, kYSpring, false);
}

// A vibration along Y: a = strength, b = offset, c = period in milliseconds.
int YVibration(int a, int b, int c) {
    FAKE("_YVibration", a, b, c);
    if (!Supports(s, SDL_HAPTIC_SINE)) return Rumble(s, a, SDL_HAPTIC_INFINITY);
    SDL_HapticEffect e{};
    e.type = SDL_HAPTIC_SINE;
    e.periodic.direction = Cartesian(0, 1);
    e.periodic.length = SDL_HAPTIC_INFINITY;
    // Clamped to what SDL's 16-bit field holds, so a zero period becomes 1 and a large one cannot
    // wrap round to a short one.
    e.periodic.period = static_cast<Uint16>(std::clamp(c, 1, 65535));
    e.periodic.magnitude = Level(a);
    e.periodic.offset = Level(b);
    return Play(s, kYVibration, e, 1);
}

int YVibrationClear() {
    FAKE("_YVibrationClear");
    return ClearEffect(s, kYVibration, true);
}

int Buffeting(int strength) {
    FAKE("_Buffeting", strength);
    if (!Supports(s, SDL_HAPTIC_SINE)) return Rumble(s, strength, SDL_HAPTIC_INFINITY);
    SDL_HapticEffect e{};
    e.type = SDL_HAPTIC_SINE;
    // Acts on both axes at once. Its own slot lets it run beside a YVibration when the device has
    // sine effects.
    e.periodic.direction = Cartesian(1, 1);
    e.periodic.length = SDL_HAPTIC_INFINITY;
    e.periodic.period = kBuffetingPeriodMs;
    e.periodic.magnitude = Level(strength);
    return Play(s, kBuffeting, e, 1);
}

int BuffetingClear() {
    FAKE("_BuffetingClear");
    return ClearEffect(s, kBuffeting, true);
}

#undef FAKE

struct NamedEntry {
    const char* name;
    GenericEntry entry;
};

// Makes differing signatures fit one table. The pointer must be cast back to the function's own
// type before the call, as calling through another type is undefined.
template <typename F> GenericEntry Generic(F f) {
    return reinterpret_cast<GenericEntry>(f);
}

// An entry is reachable from outside only through its line here. Names match exactly, including
// case and the leading underscore.
const NamedEntry kEntries[] = {
    {"_SetJoystickPort", Generic(SetJoystickPort)},
    {"_InitStick", Generic(InitStick)},
    {"_CloseStick", Generic(CloseStick)},
    {"_EnableForces", Generic(EnableForces)},
    {"_DisableForces", Generic(DisableForces)},
    {"_ClearForces", Generic(ClearForces)},
    {"_Jolt", Generic(Jolt)},
    {"_XYVectorForce", Generic(XYVectorForce)},
    {"_VectorForceClear", Generic(VectorForceClear)},
    {"_XSpring", Generic(XSpring)},
    {"_YSpring", Generic(YSpring)},
    {"_XSpringClear", Generic(XSpringClear)},
    {"_YSpringClear", Generic(YSpringClear)},
    {"_YVibration", Generic(YVibration)},
    {"_YVibrationClear", Generic(YVibrationClear)},
    {"_Buffeting", Generic(Buffeting)},
    {"_BuffetingClear", Generic(BuffetingClear)},
};

} // namespace

GenericEntry FindEntry(const char* name) {
    if (!name) return nullptr;
    for (const NamedEntry& e : kEntries)
        if (std::strcmp(e.name, name) == 0) return e.entry;
    return nullptr;
}

// The test stick outranks the setting, and the setting outranks the probe. Any other value, such
// as "ON", counts as unset and leads to the headless check and the device count.
bool Installed() {
    Stick& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.fakePort) return true;
    const char* setting = std::getenv("VESKER_FORCE_FEEDBACK");
    if (setting && std::strcmp(setting, "on") == 0) return true;
    if (setting && std::strcmp(setting, "off") == 0) return false;
    if (win32::IsHeadless()) return false;
    return StartHaptics(s) && SDL_NumHaptics() > 0;
}

int HapticDevices() {
    Stick& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    // SDL's negative error count is reported as no devices.
    return StartHaptics(s) ? std::max(SDL_NumHaptics(), 0) : 0;
}

// Out-of-range ports are clamped, so 7 plugs the stick in on port 4 and -1 removes it. Each call
// starts a fresh record and restores success, but leaves the selected port alone.
void UseFakeStick(int port) {
    Stick& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.fakePort = std::clamp(port, 0, 4);
    s.fakeSucceeds = true;
    s.calls.clear();
}

void SetFakeStickSucceeds(bool succeeds) {
    Stick& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.fakeSucceeds = succeeds;
}

std::vector<StickCall> TakeStickCalls() {
    Stick& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    std::vector<StickCall> out;
    // The swap hands over the record and leaves an empty one, so no call is returned twice.
    out.swap(s.calls);
    return out;
}

} // namespace port::iforce
