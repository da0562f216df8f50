/*
 * Registers the settings globals with a SavedGlobals, which copies each value as it is added, so
 * the call belongs before a test changes any of them.
 */
#include "support/savedSettings.h"

#include "platform/core/settings.h"

namespace testsupport {

void SaveSettingsGlobals(SavedGlobals* saved) {
    // The loops run over pointers so that Add binds to the global itself; a loop over values would
    // save and restore copies.
    for (float* value : {&gMusicVolumeSetting, &gMusicVolume, &gSoundVolumeSetting, &gSoundVolume})
        saved->Add(*value);
    for (int32_t* value :
         {&gDisplayRealism, &gSoundRealism, &gFullScreen, &gModelDetail, &gLowResolution,
          &gFloorTextures, &gShadows, &gCropping, &gBackdrop, &gPanelUpdateMs, &gExtraSounds,
          &gShowFrameRate, &gRiderType, &gCycleType, &gNetTimeLimit, &gNetLaps})
        saved->Add(*value);
    for (uint8_t* value : {&gProcessorRating, &gMemoryRating, &gDiskRating, &gCdRomRating,
                           &gDisplayRating, &gSoundRating, &gPerformanceRating})
        saved->Add(*value);
    saved->Add(gOptionFlags);
    saved->Add(gClockSpeed);
    saved->Add(gMultiplayerName);
    saved->Add(gDisplayDeviceGuid);
    saved->Add(gSoundDeviceGuid);
}

} // namespace testsupport
