#include "world/pending/shellPending.h"

PendingRect gViewRect = {0, 0, 640, 480};
