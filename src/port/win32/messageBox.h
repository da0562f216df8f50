// Message boxes. In a real session they are SDL message boxes; in headless mode
// (VESKER_HEADLESS=1) every box is logged to stderr and answered by a scripted responder:
// the next word of VESKER_ANSWERS ("ok,cancel,yes,no,retry,abort,ignore,default"),
// else the box's default button.
#pragma once

#include "port/win32/types.h"

#include <string>

namespace port::win32 {

// Button sets (low nibble of the type).
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
// Icons.
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
// Default button (second, third).
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;

// Results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a modal box and returns the button chosen (0 when no box could be shown).
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// True when VESKER_HEADLESS=1: dummy backends and scripted answers.
bool IsHeadless();

// The next scripted answer word (lower case) for a headless dialog other than a message
// box; false when the script has no more words.
bool TakeScriptedWord(std::string& word);

// Test hooks: replace the scripted answers (same syntax as VESKER_ANSWERS) and read back
// the boxes shown since the last reset.
struct ShownBox {
    std::string caption;
    std::string text;
    UINT type;
    int answer;
};
void SetScriptedAnswers(const char* answers);
int ShownBoxCount();
ShownBox GetShownBox(int index);
void ResetShownBoxes();
// Called with each box just before it is answered (null: none).
using BoxObserver = void (*)(const ShownBox& box);
void SetBoxObserver(BoxObserver observer);

} // namespace port::win32
