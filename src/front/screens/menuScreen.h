// Screens that the player works with the mouse, the keys or a joystick: a list of hot spots
// with one highlighted, navigation rows for the arrows and the stick, a background picture
// with its palette, and a run loop that turns input into menu commands.
#pragma once

#include "front/screens/hotSpot.h"
#include "front/screens/screen.h"

#include <cstdint>

class Pixmap;
struct DisplayPalette;

// Set by every menu screen's Enter; screens that restart their animations clear it.
extern int32_t gMenuJustEntered;

class MenuScreen : public Screen {
public:
    MenuScreen() = default;
    ~MenuScreen() override;

    int Enter() override;
    int Run() override;
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;
    void FreeResources() override;
    int GetTimeout() override { return 0; }
    void BindControls() override;

    // 1 when *result is to be returned by Run.
    virtual int OnCommand(uint32_t command, int* result);
    virtual void Init() {}
    virtual int OnTick(int* result);
    virtual int ActivateHotSpot(HotSpot* hotSpot, int* result, int x, int y);
    virtual void Highlight(HotSpot* hotSpot);
    virtual int OnIdle(int* result);
    virtual void DrawHotSpot(HotSpot* hotSpot, Pixmap* target);
    virtual void DrawOverlay(Pixmap* target) { (void)target; }

    HotSpot* FindNavigationTarget(uint32_t command);
    void BuildHotSpots(const HotSpotDescriptor* descriptors, int count, int kind, int offsetX,
                       int offsetY);
    // Copies the rows into a table the screen owns.
    void SetNavigationRows(const NavigationRow* rows, int count);
    // Records the palette and makes it current, clearing the screen first, when the
    // display has another one.
    void UsePalette(DisplayPalette* screenPalette);

    HotSpot* hotSpots = nullptr;
    int32_t navigationRowCount = 0;
    NavigationRow* navigationRows = nullptr;
    HotSpot* highlighted = nullptr;
    DisplayPalette* palette = nullptr;
    Pixmap* background = nullptr;
    uint32_t colorKey = 0;

protected:
    // The steps of MenuScreen::Enter after clearing the screen.
    int EnterWithoutClearing();
    // The mouse position in display pixels.
    static void MousePosition(int* x, int* y);
    int RunLoop(bool* timedOut);
    // The first steps of a full repaint: the screen's palette and the background on the
    // display's draw raster, which it returns (null without a display).
    Pixmap* DrawBackground();
};

// Loads a front-end picture: keyed when keyMode is nonzero, its key then set by the mode
// (2 its own top-left pixel, else keyColor).
Pixmap* LoadFrontEndPicture(int kind, const char* name, int keyMode, int keepPalette,
                            uint32_t keyColor);
// Loads a keyed picture whose key is its own top-left pixel.
Pixmap* LoadSelfKeyedPicture(int kind, const char* name);
