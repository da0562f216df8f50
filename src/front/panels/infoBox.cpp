#include "front/panels/infoBox.h"

// No text-entry panel reads typed keys yet.
void QueueTypedKey(int) {}
