#include "match/gameSystems.h"

Pixmap* gPortraits[kPortraitCount] = {};
const char* const kPortraitNames[kPortraitCount] = {"face0", "face1", "face2", "face3",
                                                    "face4", "face5", "face6", "face7"};
ViewCamera* gFirstViewCamera = nullptr;
ViewCamera* gSecondViewCamera = nullptr;

void StartUpGameSystems() {}
void ShutDownGameSystems() {}
int SetUpCameras(int, int) {
    return 0;
}
port::rwl::RwlCamera* GetFirstViewCamera() {
    return nullptr;
}
Pixmap* GetPortrait(int32_t riderType) {
    if (riderType < 0 || riderType >= kPortraitCount) riderType = 0;
    return gPortraits[riderType];
}
int32_t GetPortraitWidth(int32_t) {
    return 0;
}
int32_t GetPortraitHeight(int32_t) {
    return 0;
}
uint32_t ViewRenderFlags() {
    return 0;
}
void ApplyViewRenderFlags() {}
