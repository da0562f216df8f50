// Modal dialogs with their controls: buttons, edits with length limits, list and combo boxes
// with item data, owner-drawn lists, captions, enable and show states, focus, timers and a
// dialog procedure that gets init, command, timer and draw messages. Other threads never
// touch a dialog; they post to it (PostDialogMessage).
//
// Headless (VESKER_HEADLESS=1) a scripted responder works the controls: VESKER_DIALOGS holds
// entries "RESOURCE:step;step..." separated by '/', the n-th entry of a resource serving its
// n-th opening. Steps: "edit ID=TEXT", "select ID=INDEX", "click ID" (waits until the control
// is enabled and shown), "wait ID=COUNT" (until a list holds that many items) or
// "wait ID=COUNT,CLICKID" (clicking CLICKID once a second meanwhile), "pause MS". A headless
// dialog still open after VESKER_DIALOG_TIMEOUT_MS (default 60000) real milliseconds is
// cancelled. Every step and ending is logged to stderr. Outside headless runs the dialog is
// drawn over the game window's picture (640x480) by a small widget set of our own and worked
// with the mouse and keys (Tab, Enter for the focused or default button, Escape, arrows).
#pragma once

#include "port/win32/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace port::win32 {

struct Dialog;
using HDLG = Dialog*;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using DLGPROC = INT_PTR (*)(HDLG dialog, UINT message, WPARAM wParam, LPARAM lParam);

enum DialogControlKind : int {
    kDialogButton,
    kDialogDefaultButton,
    kDialogEdit,
    kDialogListBox,
    kDialogComboBox,
    kDialogOwnerDrawList,
    kDialogCaption,
    kDialogGroup,
};

struct DialogControlTemplate {
    int id;
    DialogControlKind kind;
    const char* text;
    int x, y, width, height; // dialog units of 1 pixel on the 640x480 picture
    bool disabled;
    bool hidden;
};

struct DialogTemplate {
    int resource;
    const char* caption;
    int width, height;
    const DialogControlTemplate* controls;
    int controlCount;
};

inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND_DIALOG = 0x0111;
inline constexpr UINT WM_TIMER_DIALOG = 0x0113;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_APP_DIALOG = 0x8000;

inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD EN_KILLFOCUS = 0x0200;

inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT CB_ERR = -1;

// What an owner-drawn list item asks its dialog to paint (WM_DRAWITEM, lParam points here).
// The procedure paints through DrawDialogItemText.
struct DRAWITEMSTRUCT {
    int controlId;
    int itemId;
    LPARAM itemData;
    const char* itemText;
    int left, top, right, bottom;
    bool selected;
    DWORD paintedColour; // set by DrawDialogItemText
    std::string paintedText;
};
void DrawDialogItemText(DRAWITEMSTRUCT* item, const char* text, DWORD colour);

// Runs the dialog until EndDialog; its result. -1 when the template cannot make one.
INT_PTR DialogBoxIndirectParam(const DialogTemplate* dialogTemplate, HWND owner, DLGPROC procedure,
                               LPARAM parameter);
BOOL EndDialog(HDLG dialog, INT_PTR result);
// A system command (WM_SYSCOMMAND) for the dialog, as its close box and menu keys give them:
// the procedure sees it first; when it does not handle it (answers 0), SC_CLOSE cancels the
// dialog. Returns the procedure's answer. Each time the modal loop runs out of work it sends
// WM_ENTERIDLE (MSGF_DIALOGBOX, the dialog) to the procedure and, when that answers 0, to the
// owner window.
INT_PTR SendDialogSysCommand(HDLG dialog, WPARAM command, LPARAM lParam);
LPARAM GetDialogParameter(HDLG dialog);
// Puts the dialog's outer top-left corner at a screen position (drawn on the owner's picture,
// kept inside it); where it was put, false while it sits centred.
BOOL SetDialogPosition(HDLG dialog, int x, int y);
bool GetDialogPosition(HDLG dialog, int* x, int* y);
int GetDialogResource(HDLG dialog);

bool HasDlgItem(HDLG dialog, int id);
LRESULT SendDlgItemMessage(HDLG dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HDLG dialog, int id, const char* text);
UINT GetDlgItemText(HDLG dialog, int id, char* text, int size);
BOOL EnableDlgItem(HDLG dialog, int id, BOOL enable);
bool IsDlgItemEnabled(HDLG dialog, int id);
BOOL ShowDlgItem(HDLG dialog, int id, BOOL show);
bool IsDlgItemVisible(HDLG dialog, int id);
BOOL SetDlgItemFocus(HDLG dialog, int id);
int GetDlgFocus(HDLG dialog);
UINT_PTR SetDialogTimer(HDLG dialog, UINT_PTR id, UINT milliseconds);
BOOL KillDialogTimer(HDLG dialog, UINT_PTR id);
// From any thread; delivered on the dialog's own thread.
BOOL PostDialogMessage(HDLG dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Test hooks: the innermost open dialog of that resource (null when none), and a callback
// run on the dialog's thread at each pass of every modal loop.
HDLG FindOpenDialog(int resource);
using DialogIdleHook = void (*)(HDLG dialog);
void SetDialogIdleHook(DialogIdleHook hook);
// Replaces the script of VESKER_DIALOGS (null: back to the setting) and its openings.
void SetDialogScript(const char* script);
// 1 when the script holds answers for the next opening of the resource.
bool DialogScriptAnswers(int resource);

// The drawn dialog's mouse and keys, as the interactive loop hands them over: a left click at a
// point of the 640x480 picture, typed text, or a key. A click on a combo box drops its list
// down below it (above it when there is no room); a click on an entry of the list, or Enter,
// chooses that entry, and Escape or a click elsewhere folds the list up again without a choice.
// F4 (kDialogKeyOpen) drops the focused combo's list; Up and Down step lists and combos.
enum DialogKey : int {
    kDialogKeyNone,
    kDialogKeyEscape,
    kDialogKeyBackspace,
    kDialogKeyTab,
    kDialogKeyEnter,
    kDialogKeyUp,
    kDialogKeyDown,
    kDialogKeyOpen,
};
struct DialogInput {
    enum Kind : int { kClick, kText, kKey };
    Kind kind = kClick;
    int x = 0, y = 0;
    std::string text;
    DialogKey key = kDialogKeyNone;
    bool shift = false;
};
// Test hooks, on the dialog's own thread: works one input; paints the dialog's picture
// (640x480, 3 bytes a pixel, rows top to bottom); where a control lies on the picture (false
// when it does not exist); the combo box whose list is dropped down (0 when none).
void DeliverDialogInput(HDLG dialog, const DialogInput& input);
void PaintDialogPicture(HDLG dialog, std::vector<std::uint8_t>* rgb);
bool GetDlgItemPlace(HDLG dialog, int id, int* x, int* y, int* width, int* height);
int GetDroppedCombo(HDLG dialog);

} // namespace port::win32
