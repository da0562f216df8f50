#include "world/animationLibrary.h"

#include "platform/core/notBuilt.h"

void PreloadAnimations(int32_t, int32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "PreloadAnimations");
}

void FreeAnimations() {}

void InitAnimationLibrary() {}
void ShutdownAnimationLibrary() {}
