// Where the main chase camera's eye is (a stand-in until the chase camera keeps its eye: none).
#include "platform/core/notBuilt.h"
#include "world/frontServices.h"

int GetChaseCameraEye(Vec3*) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "GetChaseCameraEye");
    return 0;
}
