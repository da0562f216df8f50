/*
 * Gives weak defaults, which a strong definition elsewhere replaces at link time.
 */
#include "world/pending/gamePending.h"

[[gnu::weak]] int32_t gRunState = 0;

[[gnu::weak]] int HandleGameCommand(port::win32::HWND, int) {
    return 0;
}
