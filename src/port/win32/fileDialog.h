// Modal open and save file dialogs. There is no dialog window: in headless mode the
// scripted responder answers (the next VESKER_ANSWERS word: "cancel" refuses,
// "file:<name>" picks that name, anything else or no word takes the name proposed),
// otherwise a message box offers the proposed file.
#pragma once

#include "port/win32/types.h"

namespace port::win32 {

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_SHOWHELP = 0x00000010;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

using LPOFNHOOKPROC = std::uintptr_t (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    const char* lpstrFilter; // pairs of terminated texts, ended by an empty one
    char* lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    char* lpstrFile; // in: proposed name; out: the chosen path
    DWORD nMaxFile;
    char* lpstrFileTitle;
    DWORD nMaxFileTitle;
    const char* lpstrInitialDir;
    const char* lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    const char* lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook; // not called: there is no dialog window to place
    const char* lpTemplateName;
};

// 1 with the chosen path (initial directory, a backslash and the name, the default
// extension added when the name has none) in lpstrFile; 0 when refused, when the path
// does not fit the buffer, or when a file that must exist does not.
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
// Why the last dialog returned 0: 0 refused by the user, FNERR_BUFFERTOOSMALL.
DWORD CommDlgExtendedError();
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

} // namespace port::win32
