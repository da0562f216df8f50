// The studio card shown first at start-up: 5 s or any input.
#pragma once

#include "front/screens/screen.h"

class PublisherLogoScreen : public Screen {
public:
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;
};
