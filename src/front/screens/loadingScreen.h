// The loading picture; its run ends at once.
#pragma once

#include "front/screens/screen.h"

class LoadingScreen : public Screen {
public:
    int Run() override { return 1; }
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;
};
