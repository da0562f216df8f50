// Input of the drawn dialog: focus, selections and dropped combo lists worked by mouse and
// keys, and the SDL events that bring them.
#include "port/win32/dialogInternal.h"
#include "port/win32/messageBox.h"
#include "port/win32/messages.h"

#include <SDL.h>

#include <algorithm>
#include <string>

namespace port::win32 {

namespace dialogParts {

// Turns mouse, text and key input into changes of a dialog's state and WM_COMMAND_DIALOG calls to
// its procedure. HandleInput drains the SDL queue and translates usable events into DialogInput
// values; ApplyInput, also reached through DeliverDialogInput, works them on the controls,
// offering them to a dropped combo list first. State is written before the procedure is called.
// That call runs at once and may end the dialog, so the click and polling code test ended again
// before going on.
bool Focusable(const Control& k) {
    return k.id != 0 && k.enabled && k.visible && k.kind != kDialogCaption &&
           k.kind != kDialogGroup && !(k.kind == kDialogDefaultButton && !k.visible);
}

namespace {

// The new focus is stored before the old edit hears EN_KILLFOCUS, so the procedure already finds
// d->focus on the new control. The low word of wParam carries the control being left, the high
// word the code.
void MoveFocus(Dialog* d, int to) {
    if (to == d->focus) return;
    const int from = d->focus;
    d->focus = to;
    if (Control* old = d->Find(from); old && old->kind == kDialogEdit)
        d->procedure(d, WM_COMMAND_DIALOG, MAKELONG(WORD(from), EN_KILLFOCUS), 0);
}

// The empty check must come first, since std::clamp needs an upper bound that is not below 0. With
// three items, Down from 2 stays at 2 and sends nothing, while from -1 (no selection) either
// direction lands on 0.
void StepSelection(Dialog* d, Control& k, int by) {
    if (k.items.empty()) return;
    const int next = std::clamp(k.selection + by, 0, int(k.items.size()) - 1);
    if (next == k.selection) return;
    k.selection = next;
    d->procedure(d, WM_COMMAND_DIALOG, MAKELONG(WORD(k.id), LBN_SELCHANGE), 0);
}

} // namespace

void Press(Dialog* d, int id) {
    d->procedure(d, WM_COMMAND_DIALOG, MAKELONG(WORD(id), BN_CLICKED), 0);
}

namespace {

void Choose(Dialog* d, Control& k, int row) {
    if (row < 0 || row >= int(k.items.size()) || row == k.selection) return;
    k.selection = row;
    d->procedure(d, WM_COMMAND_DIALOG, MAKELONG(WORD(k.id), CBN_SELCHANGE), 0);
}

void DropDown(Dialog* d, Control& k) {
    // Focusable rules out id 0, which keeps 0 free to mean that no list is dropped.
    if (!Focusable(k) || k.items.empty()) return;
    d->dropped = k.id;
    d->dropHighlight = k.selection >= 0 ? k.selection : 0;
}

void MoveFocusByTab(Dialog* d, bool back) {
    const int n = int(d->controls.size());
    if (n == 0) return;
    int at = 0;
    for (int i = 0; i < n; ++i)
        if (d->controls[std::size_t(i)].id == d->focus) at = i;
    // Stepping n - 1 modulo n walks backwards: with 5 controls and the focus at index 1, Shift+Tab
    // tries 0, then 4, 3, 2. The last try is the starting control itself, where MoveFocus does
    // nothing.
    const int step = back ? n - 1 : 1;
    for (int i = 1; i <= n; ++i) {
        const Control& c = d->controls[std::size_t((at + i * step) % n)];
        // Default buttons are left out of the Tab order; Enter and clicks still reach them.
        if (Focusable(c) && c.kind != kDialogDefaultButton) {
            MoveFocus(d, c.id);
            break;
        }
    }
}

// A dropped list takes every input until it folds up: a click on an entry or Enter chooses,
// Up and Down move the highlight, anything else folds it up without a choice.
void DroppedInput(Dialog* d, const DialogInput& in, const DropPlace& drop) {
    // The pointer is used unchecked: this may be called only after DroppedList returned true for
    // the dialog.
    Control* k = d->Find(d->dropped);
    const int count = int(k->items.size());
    if (in.kind == DialogInput::kClick) {
        const int x = in.x - drop.x, y = in.y - drop.y - 2;
        d->dropped = 0;
        // With drop.y 100, drop.first 3 and a click at 131, y is 29, 29 / 14 gives 2 and row 5 is
        // chosen. The lower bound on y matters, as -1 / 14 would truncate to 0.
        if (x >= 0 && x < drop.width && y >= 0 && y < drop.rows * kLineHeight)
            Choose(d, *k, drop.first + y / kLineHeight);
    } else if (in.kind == DialogInput::kKey) {
        if (in.key == kDialogKeyUp || in.key == kDialogKeyDown) {
            d->dropHighlight =
                std::clamp(d->dropHighlight + (in.key == kDialogKeyUp ? -1 : 1), 0, count - 1);
            return;
        }
        // Escape ends here, so it folds the list without cancelling the dialog; Tab folds it and
        // still moves the focus.
        d->dropped = 0;
        if (in.key == kDialogKeyEnter) Choose(d, *k, d->dropHighlight);
        if (in.key == kDialogKeyTab) MoveFocusByTab(d, in.shift);
    }
}

} // namespace

void ApplyInput(Dialog* d, const DialogInput& in) {
    if (d->ended) return;
    DropPlace drop;
    if (DroppedList(d, &drop)) {
        DroppedInput(d, in, drop);
        return;
    }
    Control* k = d->Find(d->focus);
    switch (in.kind) {
    case DialogInput::kClick: {
        int ox = 0, oy = 0;
        Origin(d, &ox, &oy);
        for (std::size_t i = 0; i < d->controls.size(); ++i) {
            Control& c = d->controls[i];
            const DialogControlTemplate* t = TemplateOf(d, i);
            if (!t || !Focusable(c)) continue;
            const int x = in.x - ox - t->x, y = in.y - oy - t->y;
            if (x < 0 || y < 0 || x >= t->width || y >= t->height) continue;
            // The id is kept because the EN_KILLFOCUS handler may change the controls or end the
            // dialog; the control is looked up afresh before it is used.
            const int id = c.id;
            MoveFocus(d, id);
            Control* now = d->Find(id);
            if (!now || d->ended) break;
            if (now->kind == kDialogButton || now->kind == kDialogDefaultButton) {
                Press(d, id);
            } else if (now->kind == kDialogComboBox) {
                DropDown(d, *now);
            } else if (now->kind == kDialogListBox || now->kind == kDialogOwnerDrawList) {
                // A y of 30 with 4 as the first shown item gives 28 / 14 + 4 = row 6. A click
                // below the last item gives a row past the end and is ignored.
                const int row = (y - 2) / kLineHeight + FirstShownItem(*now, t->height);
                if (row >= 0 && row < int(now->items.size()) && row != now->selection) {
                    now->selection = row;
                    d->procedure(d, WM_COMMAND_DIALOG, MAKELONG(WORD(id), LBN_SELCHANGE), 0);
                }
            }
            break;
        }
        break;
    }
    case DialogInput::kText:
        if (k && k->kind == kDialogEdit && k->enabled) {
            for (const char ch : in.text) {
                // Only printable ASCII is taken; the bytes of other UTF-8 characters are skipped
                // one by one.
                if (static_cast<unsigned char>(ch) < 32 || static_cast<unsigned char>(ch) > 126)
                    continue;
                // Checked per character, so a long text is cut: with limit 8 and 6 characters
                // present, "abc" adds only a and b. Typing sends no message; the procedure hears
                // EN_KILLFOCUS when the focus moves on.
                if (k->limit > 0 && int(k->text.size()) >= k->limit) break;
                k->text += ch;
            }
        }
        break;
    case DialogInput::kKey:
        switch (in.key) {
        case kDialogKeyEscape:
            Press(d, IDCANCEL);
            break;
        case kDialogKeyBackspace:
            if (k && k->kind == kDialogEdit && k->enabled && !k->text.empty()) k->text.pop_back();
            break;
        case kDialogKeyTab:
            MoveFocusByTab(d, in.shift);
            break;
        case kDialogKeyEnter:
            if (k && k->enabled && (k->kind == kDialogButton || k->kind == kDialogDefaultButton)) {
                Press(d, k->id);
            } else {
                // Enter away from an enabled button goes to an enabled default button, the last
                // one if there are several, and else to IDOK when such a control exists.
                // Visibility is not asked, so a hidden default button works too.
                int fallback = 0;
                for (const Control& c : d->controls)
                    if (c.kind == kDialogDefaultButton && c.enabled) fallback = c.id;
                if (!fallback && d->Find(IDOK)) fallback = IDOK;
                if (fallback) Press(d, fallback);
            }
            break;
        case kDialogKeyUp:
        case kDialogKeyDown:
            if (k && k->enabled &&
                (k->kind == kDialogListBox || k->kind == kDialogOwnerDrawList ||
                 k->kind == kDialogComboBox))
                StepSelection(d, *k, in.key == kDialogKeyUp ? -1 : 1);
            break;
        case kDialogKeyOpen:
            if (k && k->kind == kDialogComboBox) DropDown(d, *k);
            break;
        case kDialogKeyNone:
            break;
        }
        break;
    }
}

// Mouse and keys of the drawn dialog, handed to ApplyInput. A quit asked for while a dialog
// runs cancels it and is handed on to the game afterwards.
bool gQuitSeen = false;

// Returns true when anything came in.
bool HandleInput(Dialog* d) {
    SDL_Event e;
    bool any = false;
    // ended is tested before polling, so events still queued when the dialog ends stay in the SDL
    // queue.
    while (!d->ended && SDL_PollEvent(&e)) {
        any = true;
        DialogInput in;
        if (e.type == SDL_QUIT) {
            gQuitSeen = true;
            // An Escape through ApplyInput would only fold a dropped list, so a quit folds it here
            // and presses IDCANCEL directly.
            d->dropped = 0;
            Press(d, IDCANCEL);
            continue;
        }
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
            d->dropped = 0;
            SendDialogSysCommand(d, SC_CLOSE, 0);
            continue;
        }
        // The menu key: Alt pressed and released alone, F10, Alt+Space.
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            const SDL_Keycode key = e.key.keysym.sym;
            // A fresh key press sets this anew: Alt+F4 clears it at the F4, so letting go of Alt
            // afterwards does not ask for the menu.
            d->altAlone = key == SDLK_LALT || key == SDLK_RALT;
            if (key == SDLK_SPACE && (e.key.keysym.mod & KMOD_ALT)) {
                SendDialogSysCommand(d, SC_KEYMENU, ' ');
                continue;
            }
        } else if (e.type == SDL_KEYUP) {
            const SDL_Keycode key = e.key.keysym.sym;
            const bool menuKey =
                ((key == SDLK_LALT || key == SDLK_RALT) && d->altAlone) || key == SDLK_F10;
            d->altAlone = false;
            if (menuKey) SendDialogSysCommand(d, SC_KEYMENU, 0);
            continue;
        }
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
            in.kind = DialogInput::kClick;
            in.x = e.button.x;
            in.y = e.button.y;
        } else if (e.type == SDL_TEXTINPUT) {
            in.kind = DialogInput::kText;
            in.text = e.text.text;
        } else if (e.type == SDL_KEYDOWN) {
            in.kind = DialogInput::kKey;
            in.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            switch (e.key.keysym.sym) {
            case SDLK_ESCAPE:
                in.key = kDialogKeyEscape;
                break;
            case SDLK_BACKSPACE:
                in.key = kDialogKeyBackspace;
                break;
            case SDLK_TAB:
                in.key = kDialogKeyTab;
                break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                in.key = kDialogKeyEnter;
                break;
            case SDLK_UP:
                in.key = alt ? kDialogKeyOpen : kDialogKeyUp;
                break;
            case SDLK_DOWN:
                in.key = alt ? kDialogKeyOpen : kDialogKeyDown;
                break;
            case SDLK_F4:
                in.key = kDialogKeyOpen;
                break;
            default:
                // Goes on to the next event, not just out of the switch. Typed characters arrive
                // as SDL_TEXTINPUT, so their key presses are dropped here.
                continue;
            }
        } else {
            continue;
        }
        ApplyInput(d, in);
    }
    return any;
}

} // namespace dialogParts

using namespace dialogParts;

void DeliverDialogInput(HDLG d, const DialogInput& input) {
    if (d) ApplyInput(d, input);
}

} // namespace port::win32
