/*
 * Runs a menu of hot spots from entry to a screen result. Entering resets the fields and calls
 * Init, where a derived screen can supply its hot spots, navigation rows and palette. RunLoop
 * turns key, mouse and stick input into command codes; OnCommand activates the highlighted hot
 * spot or moves the highlight through FindNavigationTarget and Highlight. A handler that returns 1
 * ends the loop with the value it put into *result. The methods share one owned list, hotSpots,
 * and highlighted points into it, so the two must change together.
 */
#include "front/screens/menuScreen.h"

#include "front/screens/frontEndClock.h"
#include "front/screens/frontEndPictures.h"
#include "front/screens/gameApp.h"
#include "platform/core/clock.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/input/inputDevice.h"
#include "platform/input/rInput.h"
#include "platform/shell/main.h"

#include <cstdio>
#include <cstring>

int32_t gMenuJustEntered = 0;

Pixmap* LoadFrontEndPicture(int kind, const char* name, int keyMode, int keepPalette,
                            uint32_t keyColor) {
    if (!gDisplay || !name || !*name) return nullptr;
    Pixmap* picture =
        gDisplay->LoadPixmap(GetFrontEndFilePath(kind, name), keyMode != 0 ? 1 : 0, keepPalette);
    // Mode 2 takes the key from the picture's own top-left pixel, so that pixel must belong to the
    // transparent part; other non-zero modes use the caller's colour.
    if (picture && keyMode != 0)
        picture->SetColorKey(keyMode == 2 ? picture->GetPixel(0, 0) : keyColor);
    return picture;
}

Pixmap* LoadSelfKeyedPicture(int kind, const char* name) {
    return LoadFrontEndPicture(kind, name, 2, 0, 0);
}

MenuScreen::~MenuScreen() {
    // A screen deleted without Leave still gives its list back.
    delete hotSpots;
    delete[] navigationRows;
}

int MenuScreen::Enter() {
    if (gDisplay)
        if (Pixmap* front = gDisplay->GetFrontRaster()) front->FillRect(0, 0, 0, 0, 0);
    return EnterWithoutClearing();
}

// The pointers are overwritten, not freed, so an earlier list must have gone through
// FreeResources. Init has to come after the resets, or they would wipe out what it builds.
int MenuScreen::EnterWithoutClearing() {
    colorKey = 0;
    background = nullptr;
    hotSpots = nullptr;
    navigationRowCount = 0;
    navigationRows = nullptr;
    highlighted = nullptr;
    palette = nullptr;
    Screen::Enter();
    Init();
    gMenuJustEntered = 1;
    return 0;
}

void MenuScreen::BindControls() {
    if (!gInputManager) return;
    // Drops the bindings of the previous screen, which would otherwise still produce their own
    // codes here.
    gInputManager->ClearBindings();
    struct KeyBinding {
        int key;
        uint32_t code;
    };
    static const KeyBinding kKeys[] = {{0x0D, kMenuActivate},  {0x20, kMenuActivate},
                                       {0x25, kMenuArrowLeft}, {0x27, kMenuArrowRight},
                                       {0x26, kMenuArrowUp},   {0x28, kMenuArrowDown}};
    if (gKeyboard)
        for (const KeyBinding& k : kKeys)
            gInputManager->Bind(gKeyboard, kBindPressed, k.key, k.code);
    if (gMouse) gInputManager->Bind(gMouse, kBindPressed, 0, kMenuClick);
    if (gJoystickCount > 0 && gJoysticks[0]) {
        for (int button : {0, 1, 2, 8})
            gInputManager->Bind(gJoysticks[0], kBindPressed, button, kMenuActivate);
        gInputManager->Bind(gJoysticks[0], kBindPressed, 9, kMenuPause);
    }
}

void MenuScreen::MousePosition(int* x, int* y) {
    *x = 0;
    *y = 0;
    // Without a usable mouse the position stays 0, 0. Otherwise the axis values are scaled by the
    // display size: 0.5 on a width of 640 gives 320.
    if (!gMouse || !gDisplay || gMouse->axisCount < 2) return;
    *x = static_cast<int>(gMouse->axes[0].value * static_cast<float>(gDisplay->width));
    *y = static_cast<int>(gMouse->axes[1].value * static_cast<float>(gDisplay->height));
}

int MenuScreen::Run() {
    bool timedOut = false;
    int result = RunLoop(&timedOut);
    // Asking for the pause menu inside the pause menu closes it.
    if (!timedOut && result == 18 && gScreenId == 18) result = -9;
    return result;
}

int MenuScreen::RunLoop(bool* timedOut) {
    JoystickDevice* stick = gJoystickCount > 0 ? gJoysticks[0] : nullptr;
    bool axisState[4] = {false, false, false, false};
    auto readStick = [&](bool* state) {
        state[0] = stick->IsAxisLow(0) != 0;
        state[1] = stick->IsAxisHigh(0) != 0;
        state[2] = stick->IsAxisLow(1) != 0;
        state[3] = stick->IsAxisHigh(1) != 0;
    };
    if (stick) {
        // The starting state is recorded so that a direction already held on entry does not count
        // as a new push.
        stick->Poll();
        readStick(axisState);
    }
    int lastMouseX = 0, lastMouseY = 0;
    uint32_t lastRead = 0;
    bool first = true;
    for (;; FrontEndPass()) {
        int result = 0;
        const PassStart start = StartPass(&first, &result);
        if (start == kPassEnd) return result;
        if (start == kPassSkip) continue;
        // The largest unsigned value means that the screen has no deadline.
        if (deadline != 0xFFFFFFFFu && static_cast<uint32_t>(ElapsedTicks()) >= deadline) {
            *timedOut = true;
            return OnTimeout();
        }
        uint32_t command = 0;
        int handled = 0;
        const uint32_t now = static_cast<uint32_t>(ElapsedTicks());
        // Input is read only when more than one tick has passed: after a read at 100, tick 101 is
        // skipped and 102 reads again. The unsigned difference stays right when the counter wraps.
        if (now - lastRead > 1) {
            lastRead = now;
            if (gInputManager) command = gInputManager->ReadControlWord();
            bool passOn = true;
            if (command != 0) {
                gPendingKey = -1;
                if (command == kMenuClick && hotSpots) {
                    int x = 0, y = 0;
                    MousePosition(&x, &y);
                    HotSpot* hit = nullptr;
                    if (hotSpots->FindAt(x, y, &hit)) {
                        handled = ActivateHotSpot(hit, &result, x, y);
                        if (handled == 1) return result;
                    }
                    // A click has been dealt with by position, hit or miss. Passed on, it would
                    // make OnCommand activate the highlighted hot spot even when the player
                    // clicked beside it.
                    passOn = false;
                }
                if (passOn) {
                    handled = OnCommand(command, &result);
                    if (handled == 1) return result;
                }
            }
            if (hotSpots) {
                int x = 0, y = 0;
                MousePosition(&x, &y);
                // Only a moved pointer changes the highlight; a resting mouse would otherwise undo
                // each move made with keys or stick.
                if (x != lastMouseX || y != lastMouseY) {
                    lastMouseX = x;
                    lastMouseY = y;
                    HotSpot* under = nullptr;
                    if (hotSpots->FindAt(x, y, &under) && under && !under->highlighted)
                        Highlight(under);
                }
            }
            if (stick) {
                bool nowState[4];
                readStick(nowState);
                uint32_t code = 0;
                // Only the change from released to pushed gives a command, so holding the stick
                // does not repeat. The codes are consecutive from left to down; if two directions
                // start together the later one wins, up over left for instance.
                for (int i = 0; i < 4; ++i)
                    if (nowState[i] && !axisState[i]) code = kMenuStickLeft + i;
                if (code != 0) {
                    // Also keeps OnIdle from running in this pass.
                    command = code;
                    handled = OnCommand(code, &result);
                    if (handled == 1) return result;
                }
                std::memcpy(axisState, nowState, sizeof axisState);
            }
            handled = OnTick(&result);
            if (handled == 1) return result;
        }
        if (command == 0) handled = OnIdle(&result);
        if (handled == 1) return result;
    }
}

int MenuScreen::OnCommand(uint32_t command, int* result) {
    *result = 0;
    switch (command) {
    case kMenuActivate:
    case kMenuClick:
        return highlighted ? ActivateHotSpot(highlighted, result, 0, 0) : 0;
    case kMenuPause:
        // A screen already noted for the return is kept, so a pause asked for again does not
        // replace it.
        if (gReturnScreenId <= 0) gReturnScreenId = gScreenId;
        *result = 18;
        return 1;
    case kMenuStickLeft:
    case kMenuStickRight:
    case kMenuStickUp:
    case kMenuStickDown:
    case kMenuArrowLeft:
    case kMenuArrowRight:
    case kMenuArrowUp:
    case kMenuArrowDown:
        if (HotSpot* target = FindNavigationTarget(command)) Highlight(target);
        *result = 0;
        return 0;
    default:
        return 0;
    }
}

int MenuScreen::OnTick(int*) {
    return 0;
}

int MenuScreen::ActivateHotSpot(HotSpot*, int*, int, int) {
    return 0;
}

int MenuScreen::OnIdle(int*) {
    gPendingKey = -1;
    return 0;
}

// Asks the rows in table order, and the first one with a rule for this direction decides. Without
// a rule, left and right go to the head of the list, while up and down step through it and wrap
// round at the ends. Null means that the highlight stays.
HotSpot* MenuScreen::FindNavigationTarget(uint32_t command) {
    if (!hotSpots) return nullptr;
    const bool left = command == kMenuStickLeft || command == kMenuArrowLeft;
    const bool right = command == kMenuStickRight || command == kMenuArrowRight;
    const bool up = command == kMenuStickUp || command == kMenuArrowUp;
    const bool down = command == kMenuStickDown || command == kMenuArrowDown;
    if (!left && !right && !up && !down) return nullptr;
    const int highlightedId = highlighted ? highlighted->id : kNavAnyHighlighted - 1;
    for (int i = 0; i < navigationRowCount; ++i) {
        const NavigationRow& row = navigationRows[i];
        // A row applies if it belongs to the highlighted hot spot or is the catch-all row, so
        // specific rows must come before the catch-all.
        if (row.id != kNavAnyHighlighted && !(highlighted && row.id == highlightedId)) continue;
        const int value = left ? row.left : right ? row.right : up ? row.up : row.down;
        if (value == kNavNoRule || value == kNavNoRuleDown || value == kNavNoRuleUp) continue;
        if (value == kNavStay) return nullptr;
        if (value == kNavFirstFree) {
            // Picks the first hot spot whose id has no row, such as a button created at run time.
            for (HotSpot* h = hotSpots; h; h = h->next) {
                bool hasRow = false;
                for (int k = 0; k < navigationRowCount; ++k)
                    if (navigationRows[k].id == h->id) hasRow = true;
                if (!hasRow) return h;
            }
            return nullptr;
        }
        return hotSpots->FindById(value);
    }
    if (left || right) return hotSpots;
    if (up) {
        if (!highlighted || highlighted == hotSpots) {
            HotSpot* last = hotSpots;
            while (last->next) last = last->next;
            return last;
        }
        // The list has no backward links, so the predecessor is found by walking from the head.
        HotSpot* previous = hotSpots;
        while (previous->next && previous->next != highlighted) previous = previous->next;
        return previous;
    }
    if (!highlighted || !highlighted->next) return hotSpots;
    return highlighted->next;
}

// Moves the highlight and redraws just the two hot spots on the front raster. The old flag is
// cleared before its redraw, so that it is drawn in its normal look. A null argument selects the
// head of the list.
void MenuScreen::Highlight(HotSpot* hotSpot) {
    if (!hotSpots || !gDisplay) return;
    Pixmap* front = gDisplay->GetFrontRaster();
    if (highlighted) {
        highlighted->highlighted = 0;
        if (front) DrawHotSpot(highlighted, front);
    }
    highlighted = hotSpot ? hotSpot : hotSpots;
    highlighted->highlighted = 1;
    if (front) DrawHotSpot(highlighted, front);
}

void MenuScreen::DrawHotSpot(HotSpot* hotSpot, Pixmap* target) {
    if (hotSpot) hotSpot->Draw(target, 0, 0);
}

Pixmap* MenuScreen::DrawBackground() {
    if (!gDisplay) return nullptr;
    Pixmap* target = gDisplay->GetDrawRaster();
    if (!target) return nullptr;
    if (background) {
        // The palette is set before the picture is copied, so that the background goes out under
        // its own colours.
        if (palette) gDisplay->SetPalette(palette);
        gDisplay->RealizePalette();
        background->CopyTo(target, 0, 0, 0, 0, 0, 0);
    }
    return target;
}

void MenuScreen::Draw(port::win32::HWND, const port::win32::RECT*) {
    Pixmap* target = DrawBackground();
    if (!target) return;
    // Hot spots go over the background and the overlay over both; Present comes last so that the
    // finished picture is shown in one step.
    for (HotSpot* h = hotSpots; h; h = h->next) DrawHotSpot(h, target);
    DrawOverlay(target);
    gDisplay->Present();
}

void MenuScreen::BuildHotSpots(const HotSpotDescriptor* descriptors, int count, int kind,
                               int offsetX, int offsetY) {
    for (int i = 0; i < count; ++i) {
        const HotSpotDescriptor& d = descriptors[i];
        // Each hot spot gets its own copies of the pictures and owns them, so deleting the list
        // frees them as well.
        Pixmap* on = LoadFrontEndPicture(kind, d.onName, d.keyMode, d.keepPalette, colorKey);
        Pixmap* off = LoadFrontEndPicture(kind, d.offName, d.keyMode, d.keepPalette, colorKey);
        Pixmap* offLit =
            LoadFrontEndPicture(kind, d.offLitName, d.keyMode, d.keepPalette, colorKey);
        auto* hotSpot =
            new HotSpot(d.x + offsetX, d.y + offsetY, d.id, off, on, offLit, nullptr, 1, 0, 0);
        // The first descriptor's hot spot heads the list and is highlighted even when its
        // pictures did not load (it is then never drawn or hit); a later one that did not
        // load is dropped by Append.
        if (!hotSpots) {
            hotSpots = hotSpot;
            highlighted = hotSpot;
        } else {
            hotSpots->Append(hotSpot);
        }
    }
    if (hotSpots) hotSpots->highlighted = 1;
}

void MenuScreen::SetNavigationRows(const NavigationRow* rows, int count) {
    delete[] navigationRows;
    navigationRows = new NavigationRow[count];
    // The rows are copied, so the caller's table need not outlive the call.
    std::memcpy(navigationRows, rows, sizeof(NavigationRow) * count);
    navigationRowCount = count;
}

void MenuScreen::UsePalette(DisplayPalette* screenPalette) {
    if (!gDisplay || gDisplay->currentPalette == screenPalette) return;
    // The front raster is blackened first, so that the old picture is not seen in the colours of
    // the new palette.
    if (Pixmap* front = gDisplay->GetFrontRaster())
        front->FillRect(gDisplay->MakeColor(0, 0, 0), 0, 0, 0, 0);
    palette = screenPalette;
    gDisplay->SetPalette(screenPalette);
}

void MenuScreen::FreeResources() {
    // Deleting the head frees the whole list. The pointers are cleared so that the destructor or a
    // second call finds nothing left to delete.
    delete hotSpots;
    hotSpots = nullptr;
    highlighted = nullptr;
    delete[] navigationRows;
    navigationRows = nullptr;
    navigationRowCount = 0;
}
