// The state of an open modal dialog and the parts the dialog files share: the modal loop
// with its controls (dialog.cpp), the scripted responder (dialogResponder.cpp), the drawn
// widget set (dialogWidgets.cpp) and its input (dialogInput.cpp).
#pragma once

#include "port/win32/dialog.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace port::win32 {

namespace dialogParts {

using Clock = std::chrono::steady_clock;

struct Item {
    std::string text;
    LPARAM data = 0;
};

struct Control {
    int id = 0;
    DialogControlKind kind = kDialogCaption;
    std::string text;
    bool enabled = true;
    bool visible = true;
    int limit = 0; // edits: 0 = none
    std::vector<Item> items;
    int selection = -1;
};

struct Timer {
    UINT_PTR id;
    UINT period;
    Clock::time_point due;
};

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

} // namespace dialogParts

struct Dialog {
    const DialogTemplate* source = nullptr;
    HWND owner = nullptr;
    DLGPROC procedure = nullptr;
    LPARAM parameter = 0;
    std::vector<dialogParts::Control> controls;
    std::vector<dialogParts::Timer> timers;
    bool ended = false;
    INT_PTR result = 0;
    int focus = 0;
    std::mutex postLock;
    std::deque<dialogParts::Posted> posted;
    // The responder.
    std::vector<std::string> steps;
    std::size_t nextStep = 0;
    dialogParts::Clock::time_point pauseUntil{};
    dialogParts::Clock::time_point lastClick{};
    dialogParts::Clock::time_point opened{};
    // The combo box whose list is dropped down (0: none) and its highlighted entry.
    int dropped = 0;
    int dropHighlight = -1;
    bool altAlone = false; // Alt is down and nothing else came since
    // Where the dialog's outer top-left corner was put on the screen (SetDialogPosition).
    bool placed = false;
    int placeX = 0, placeY = 0;

    dialogParts::Control* Find(int id) {
        for (dialogParts::Control& c : controls)
            if (c.id == id) return &c;
        return nullptr;
    }
};

namespace dialogParts {

// The dialog procedure hears a command of a control.
void Command(Dialog* d, int id, WORD code);

// The scripted responder.
// The steps for this opening of the resource.
std::vector<std::string> TakeSteps(int resource);
// Real milliseconds a headless dialog may stay open before it is cancelled.
DWORD HeadlessTimeOutMs();
// One pass of the scripted responder: the current step runs once its control is ready.
void RunResponder(Dialog* d);
void Log(Dialog* d, const char* what, const std::string& step);

// The drawn widget set: where the controls lie on the 640x480 picture.
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kLineHeight = 14;
// The dialog's client origin on the picture.
void Origin(const Dialog* d, int* x, int* y);
const DialogControlTemplate* TemplateOf(const Dialog* d, std::size_t index);
// The list lines shown: the tail when the list holds more than fit, else from the top.
int FirstShownItem(const Control& c, int height);
// Where the dropped list of a combo lies on the picture, with its first shown entry; false
// when no list is dropped (or its combo can no longer be worked).
struct DropPlace {
    int x = 0, y = 0, width = 0, height = 0, first = 0, rows = 0;
};
bool DroppedList(Dialog* d, DropPlace* place);
// Paints the dialog and shows it in the owner's window.
void DrawDialog(Dialog* d);

// Input of the drawn dialog.
// A control that can take the focus.
bool Focusable(const Control& k);
void Press(Dialog* d, int id);
void ApplyInput(Dialog* d, const DialogInput& in);
// Mouse and keys of the drawn dialog, handed to ApplyInput; true when anything came in.
bool HandleInput(Dialog* d);
// A quit asked for while a dialog runs cancels it and is handed on to the game afterwards.
extern bool gQuitSeen;

} // namespace dialogParts

} // namespace port::win32
