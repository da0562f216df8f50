// Modal open and save file dialogs, drawn by the dialog toolkit (dialog.h): a file list of the
// current folder filtered by the chosen pattern, a folder list (".." and the subfolders), the
// file name edit box, the type combo, OK and Cancel; keyboard and mouse as in every dialog.
// Picking a file puts its name in the edit box; picking a folder puts "name\" there, and OK
// on a folder (or a typed folder name, "..") enters it; OK on a pattern ("*.TWG") filters by
// it; OK on a name ends the dialog, after the must-exist and overwrite checks.
//
// Headless, the dialog's resource (kFileDialogResource) can be worked by VESKER_DIALOGS like
// any dialog; without an entry for it the next VESKER_ANSWERS word answers at once: "cancel"
// refuses, "file:<name>" picks that name, anything else or no word takes the name proposed.
#pragma once

#include "port/win32/dialog.h"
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

// The hook sees the dialog's messages first, starting with WM_INITDIALOG (the last parameter
// then points at the OPENFILENAME); it may place the dialog with SetDialogPosition.
using LPOFNHOOKPROC = std::uintptr_t (*)(HDLG, UINT, WPARAM, LPARAM);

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
    LPOFNHOOKPROC lpfnHook; // called when OFN_ENABLEHOOK is set
    const char* lpTemplateName;
};

// The dialog's resource and its controls.
inline constexpr int kFileDialogResource = 1536;
inline constexpr int kFileDialogFiles = 1120;
inline constexpr int kFileDialogFolders = 1121;
inline constexpr int kFileDialogName = 1152;
inline constexpr int kFileDialogTypes = 1136;
inline constexpr int kFileDialogFolder = 1088; // the current folder's path

// 1 with the chosen path (the folder as browsed from the initial directory, a backslash and
// the name, the default extension added when the name has none) in lpstrFile; 0 when
// refused, when the path does not fit the buffer, or when a file that must exist does not.
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
// Why the last dialog returned 0: 0 refused by the user, FNERR_BUFFERTOOSMALL.
DWORD CommDlgExtendedError();
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

} // namespace port::win32
