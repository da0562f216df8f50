/*
 * Defines the view rectangle, initially 640 wide and 480 high.
 */
#include "world/pending/shellPending.h"

port::win32::RECT gViewRect = {0, 0, 640, 480};
