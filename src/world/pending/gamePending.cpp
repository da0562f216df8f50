#include "world/pending/gamePending.h"

#include <cstdio>

[[gnu::weak]] int32_t gRunState = 0;

[[gnu::weak]] int RunMainLoop() {
    std::fprintf(stderr, "vesker: the game's main loop is not built yet.\n");
    return 1;
}

[[gnu::weak]] int HandleGameCommand(port::win32::HWND, int) { return 0; }
