// The help picture over any screen or match: changes no bindings and no sounds, and
// closes on the next input.
#pragma once

#include "front/screens/screen.h"

class HelpScreen : public Screen {
public:
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;
    void FreeResources() override;
    int GetTimeout() override { return 0; }
    int OnInput() override { return -6; }
    void BindControls() override {}
    void UnbindControls() override {}
    void LoadSounds() override {}
    void UnloadSounds() override {}
};
