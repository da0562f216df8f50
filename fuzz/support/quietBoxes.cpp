// Every fuzz target answers message boxes at once and silently, with the box's default
// button (the link wraps the stand-in's MessageBox): a reader's refusal box is the expected
// outcome of most inputs, and the headless responder logs each box and ends the process
// after 10,000 of them.
#include "port/win32/messageBox.h"

using namespace port::win32;

extern "C" int __wrap__ZN4port5win3210MessageBoxEPNS0_6WindowEPKcS4_j(HWND, const char*,
                                                                      const char*, UINT type) {
    static const int kButtons[6][3] = {{IDOK, IDOK, IDOK},           {IDOK, IDCANCEL, IDCANCEL},
                                       {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                       {IDYES, IDNO, IDNO},          {IDRETRY, IDCANCEL, IDCANCEL}};
    const UINT set = type & 0xF;
    const int which = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    return set < 6 ? kButtons[set][which] : IDOK;
}
