#include "front/sounder.h"

// Without a sound device there is no listener to place and nothing to commit.
void UpdateSoundListener(GameObject*) {}
