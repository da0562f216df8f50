// What the world's effects read of a cycle.
#include "match/rocket.h"
#include "world/matchServices.h"

int32_t GetRocketCycleType(const Rocket* rocket) {
    return rocket ? rocket->cycleType : 0;
}

int32_t GetRocketEngineState(const Rocket* rocket) {
    return rocket ? int32_t(rocket->engineState) : 0;
}
