/*
 * Plays joystick force effects through entry points looked up by name in a library loaded at run
 * time. OpenForceFeedback fills one shared table and sets the ready flag when a port answers, and
 * ForceFeedback::Create gives null until then, so opening comes first. The vector, spring and
 * vibration setters turn their values into integers, compare them with those last accepted, and
 * call the library only on a difference. A value is remembered only after a nonzero answer, so a
 * refused one is tried again at the next call.
 */
#include "platform/input/forceFeedback.h"

#include "platform/core/clock.h"
#include "platform/core/floatMath.h"
#include "port/iforce/iforce.h"
#include "port/win32/module.h"
#include "port/win32/sync.h"

using namespace port::iforce;

ForceFeedback* gForceFeedback = nullptr;
int32_t gForceStickReady = 0;

namespace {

constexpr int kPorts = 4;
constexpr port::win32::DWORD kStickSettleMs = 100;

struct Library {
    port::win32::HMODULE module = nullptr;
    Entry1 setJoystickPort = nullptr;
    Entry1 initStick = nullptr;
    Entry0 closeStick = nullptr;
    Entry0 enableForces = nullptr;
    Entry0 disableForces = nullptr;
    Entry0 clearForces = nullptr;
    Entry3 jolt = nullptr;
    Entry2 xyVectorForce = nullptr;
    Entry0 vectorForceClear = nullptr;
    Entry3 xSpring = nullptr;
    Entry3 ySpring = nullptr;
    Entry0 xSpringClear = nullptr;
    Entry0 ySpringClear = nullptr;
    Entry3 yVibration = nullptr;
    Entry0 yVibrationClear = nullptr;
    Entry1 buffeting = nullptr;
    Entry0 buffetingClear = nullptr;
};

// Holds null entries before opening and after closing; Call turns each of those into a 0 answer,
// so effect methods need no check of their own.
Library gLibrary;

template <typename T> void LookUp(T& entry, const char* name) {
    entry = reinterpret_cast<T>(port::win32::GetProcAddress(gLibrary.module, name));
}

// A missing entry answers as a failed call.
int Call(Entry0 f) {
    return f ? f() : 0;
}
int Call(Entry1 f, int a) {
    return f ? f(a) : 0;
}
int Call(Entry2 f, int a, int b) {
    return f ? f(a, b) : 0;
}
int Call(Entry3 f, int a, int b, int c) {
    return f ? f(a, b, c) : 0;
}

// Keeps two decimals: 0.5 becomes 50. Changes too small to alter the rounded number count as no
// change in the setters.
int32_t Units(float value) {
    return FloatToNearestInt(value * 100.0f);
}
int32_t Milliseconds(float seconds) {
    return FloatToNearestInt(seconds * 1000.0f);
}

// Sends three values when any differs from the remembered ones (at a, b, c of the array).
void SendTriple(Entry3 f, int32_t* store, int ia, int ib, int ic, int32_t a, int32_t b, int32_t c) {
    // The index arguments let the X and Y triples lie interleaved in one array.
    if (store[ia] == a && store[ib] == b && store[ic] == c) return;
    if (!Call(f, a, b, c)) return;
    store[ia] = a;
    store[ib] = b;
    store[ic] = c;
}

// Clears three remembered values when any is set and the library agrees.
void ClearTriple(Entry0 f, int32_t* store, int ia, int ib, int ic) {
    // Three zeros mean the effect is already off, so the library is left alone.
    if (!store[ia] && !store[ib] && !store[ic]) return;
    if (!Call(f)) return;
    store[ia] = store[ib] = store[ic] = 0;
}

} // namespace

int OpenForceFeedback() {
    if (gForceStickReady) return 1;
    // Starting from an empty table keeps a name missing from this library from retaining an older
    // pointer.
    gLibrary = Library{};
    gLibrary.module = port::win32::LoadLibraryA(kLibraryName);
    if (!gLibrary.module) return 0;
    LookUp(gLibrary.setJoystickPort, "_SetJoystickPort");
    LookUp(gLibrary.initStick, "_InitStick");
    LookUp(gLibrary.closeStick, "_CloseStick");
    LookUp(gLibrary.enableForces, "_EnableForces");
    LookUp(gLibrary.disableForces, "_DisableForces");
    LookUp(gLibrary.clearForces, "_ClearForces");
    LookUp(gLibrary.jolt, "_Jolt");
    LookUp(gLibrary.xyVectorForce, "_XYVectorForce");
    LookUp(gLibrary.vectorForceClear, "_VectorForceClear");
    LookUp(gLibrary.xSpring, "_XSpring");
    LookUp(gLibrary.ySpring, "_YSpring");
    LookUp(gLibrary.xSpringClear, "_XSpringClear");
    LookUp(gLibrary.ySpringClear, "_YSpringClear");
    LookUp(gLibrary.yVibration, "_YVibration");
    LookUp(gLibrary.yVibrationClear, "_YVibrationClear");
    LookUp(gLibrary.buffeting, "_Buffeting");
    LookUp(gLibrary.buffetingClear, "_BuffetingClear");
    // Only these two entries are needed to find a stick; the rest may be missing and then answer 0
    // through Call.
    if (gLibrary.setJoystickPort && gLibrary.initStick) {
        for (int port = 1; port <= kPorts; ++port) {
            gLibrary.setJoystickPort(port);
            if (gLibrary.initStick(0)) {
                // Each port tried costs the calling thread 100 ms, so a search that finds nothing
                // on four ports blocks for at least 400 ms.
                port::win32::Sleep(kStickSettleMs);
                // Forces stay off from here until Create turns them on.
                Call(gLibrary.disableForces);
                gForceStickReady = 1;
                return 1;
            }
            port::win32::Sleep(kStickSettleMs);
            Call(gLibrary.closeStick);
        }
    }
    // No stick: the library stays loaded but is no longer used.
    gLibrary = Library{};
    return 0;
}

// An object deleted after this finds an empty table, so its destructor no longer reaches the
// library; delete it first.
void CloseForceFeedback() {
    if (!gForceStickReady) return;
    Call(gLibrary.closeStick);
    gLibrary = Library{};
    gForceStickReady = 0;
}

ForceFeedback* ForceFeedback::Create() {
    if (!gForceStickReady) return nullptr;
    // The constructor clears old forces before they are enabled, so nothing left over is felt. The
    // caller owns the object.
    auto* f = new ForceFeedback;
    Call(gLibrary.enableForces);
    f->forcesEnabled = 1;
    return f;
}

ForceFeedback::ForceFeedback() {
    Call(gLibrary.clearForces);
}

ForceFeedback::~ForceFeedback() {
    Call(gLibrary.disableForces);
}

int ForceFeedback::EnableForces() {
    // The old flag lets a caller switch forces for a while and then restore what it found.
    int previous = forcesEnabled;
    if (!forcesEnabled) Call(gLibrary.enableForces);
    forcesEnabled = 1;
    return previous;
}

int ForceFeedback::DisableForces() {
    int previous = forcesEnabled;
    if (forcesEnabled) Call(gLibrary.disableForces);
    forcesEnabled = 0;
    return previous;
}

int ForceFeedback::Jolt(const Vec2& direction, float strength, float seconds) {
    // The angle falls between -360 and 0 before the loop lifts it. Direction (1, 0) gives -180 +
    // 90 = -90, which becomes 270.
    float degrees = -180.0f - FloatAtan2(-direction.x, direction.y) * kRadiansToDegrees;
    while (degrees < 0.0f) degrees += 360.0f;
    int32_t duration = Milliseconds(seconds);
    // Raises very short, zero and negative times: 0.004 s gives 4 ms and is sent as 10.
    if (duration < 10) duration = 10;
    return Call(gLibrary.jolt, Units(strength), FloatToNearestInt(degrees), duration);
}

void ForceFeedback::SetVectorForce(float strength) {
    int32_t x = Units(strength);
    if (x == vectorX) return;
    // The call takes both components, so the remembered Y is sent again unchanged.
    if (Call(gLibrary.xyVectorForce, x, vectorY)) vectorX = x;
}

void ForceFeedback::ClearVectorForce() {
    if (Call(gLibrary.vectorForceClear)) vectorX = vectorY = 0;
}

void ForceFeedback::SetXSpring(float a, float b, float c) {
    SendTriple(gLibrary.xSpring, springs, 0, 2, 4, Units(a), Units(b), Units(c));
}

void ForceFeedback::SetYSpring(float a, float b, float c) {
    SendTriple(gLibrary.ySpring, springs, 1, 3, 5, Units(a), Units(b), Units(c));
}

void ForceFeedback::ClearSprings() {
    ClearTriple(gLibrary.xSpringClear, springs, 0, 2, 4);
    ClearTriple(gLibrary.ySpringClear, springs, 1, 3, 5);
}

void ForceFeedback::SetYVibration(float a, float b, float c) {
    // The third value is rounded without the factor of 100, unlike the first two.
    SendTriple(gLibrary.yVibration, vibrations, 3, 5, 1, Units(a), Units(b), FloatToNearestInt(c));
}

void ForceFeedback::ClearVibrations() {
    ClearTriple(gLibrary.yVibrationClear, vibrations, 3, 5, 1);
}

void ForceFeedback::StartBuffeting(float strength, float seconds) {
    int32_t value = Units(strength);
    // A weaker request leaves a stronger one running: after 0.8 (80), a request for 0.5 (50)
    // returns here. An equal one renews the time without calling the library.
    if (value < buffetingStrength) return;
    if (value != buffetingStrength && Call(gLibrary.buffeting, value)) buffetingStrength = value;
    buffetingDuration = Milliseconds(seconds);
    buffetingStart = ElapsedMilliseconds();
}

void ForceFeedback::UpdateBuffeting() {
    // A duration of zero is not timed out here; such buffeting lasts until a later start gives it
    // a time.
    if (!buffetingDuration || !buffetingStrength) return;
    if (ElapsedMilliseconds() - buffetingStart < static_cast<uint32_t>(buffetingDuration)) return;
    // When the library refuses, the values stay, so the next update tries to clear again.
    if (!Call(gLibrary.buffetingClear)) return;
    buffetingStrength = 0;
    buffetingDuration = 0;
    buffetingStart = 0;
}
