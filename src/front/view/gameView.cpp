#include "front/view/gameView.h"

int32_t gViewWidth = 640;
int32_t gViewHeight = 480;

// Without a view camera there is nothing to draw.
int RenderGameFrame(port::win32::HWND, const port::win32::RECT*) {
    return 0;
}
