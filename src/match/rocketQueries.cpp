// What the world's effects and arena objects read of cycles and riders.
#include "match/rider.h"
#include "match/rocket.h"
#include "world/matchServices.h"

int32_t GetRocketCycleType(const Rocket* rocket) {
    return rocket ? rocket->cycleType : 0;
}

int32_t GetRocketEngineState(const Rocket* rocket) {
    return rocket ? int32_t(rocket->engineState) : 0;
}

void GetRocketTopSpeeds(const Rocket* rocket, float* idle, float* cruise, float* full) {
    if (rocket) {
        rocket->GetTopSpeeds(idle, cruise, full);
    } else {
        *idle = *cruise = *full = 0.0f;
    }
}

int32_t GetRiderPlayerKind(const Rider* rider) {
    return rider ? rider->playerKind : -1;
}
