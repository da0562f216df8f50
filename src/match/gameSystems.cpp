#include "match/gameSystems.h"

#include "platform/core/notBuilt.h"

Scene3D* gScene = nullptr;
port::rwl::RwlScene* gWorldScene = nullptr;

void SetUpCameras(int width, int height) {
    if (width == 0 && height == 0) return;
    static bool reported = false;
    ReportNotBuiltOnce(reported, "SetUpCameras");
}

port::rwl::RwlCamera* GetFirstViewCamera() {
    return nullptr;
}
