#include "match/playState.h"

int32_t gInMatch = 0;
int32_t gMatchRestart = 0;
char gCurrentPicture[kCurrentPictureSize] = {};
uint32_t gNextMenuPoll = 0;
uint32_t gNextDemoPoll = 0;
Controller* gPlayerOneController = nullptr;
Controller* gPlayerTwoController = nullptr;

void PauseMatchAudio(int, int) {}
void SuspendMusicAndForces(int) {}
int IsNearViewedObject(GameObject*) {
    return 0;
}
