// platform/input: input devices, the input manager and force feedback.
//
// The force-feedback joystick, through the optional force-feedback library that the game
// loads by name. Without the library or a stick every effect is off and nothing is said.
// Effect strengths are game units, sent to the library x 100 and only when they changed.
#pragma once

#include "platform/core/vector.h"

#include <cstdint>

class ForceFeedback {
public:
    // Null when no stick is ready.
    static ForceFeedback* Create();
    ~ForceFeedback();
    ForceFeedback(const ForceFeedback&) = delete;
    ForceFeedback& operator=(const ForceFeedback&) = delete;

    // Both return the previous enabled flag.
    int EnableForces();
    int DisableForces();
    int Jolt(const Vec2& direction, float strength, float seconds);
    void SetVectorForce(float strength);
    void ClearVectorForce();
    void SetXSpring(float a, float b, float c);
    void SetYSpring(float a, float b, float c);
    void ClearSprings();
    void SetYVibration(float a, float b, float c);
    void ClearVibrations();
    void StartBuffeting(float strength, float seconds);
    void UpdateBuffeting();

    // The values last sent (0 = off).
    int32_t forcesEnabled = 0;
    int32_t vectorX = 0;
    int32_t vectorY = 0;
    // X first, Y first, X second, Y second, X third, Y third.
    int32_t springs[6] = {};
    // X third, Y third, X first, Y first, X second, Y second.
    int32_t vibrations[6] = {};
    int32_t buffetingStrength = 0;
    int32_t buffetingDuration = 0;
    uint32_t buffetingStart = 0;

private:
    ForceFeedback();
};

// The force-feedback object of play; null when there is none.
extern ForceFeedback* gForceFeedback;
// 1 once a stick answered.
extern int32_t gForceStickReady;

// Loads the library and looks for a stick on ports 1 to 4; 1 when one answered.
int OpenForceFeedback();
void CloseForceFeedback();
