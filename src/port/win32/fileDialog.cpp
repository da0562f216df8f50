/*
 * Runs the modal open and save dialogs and writes the chosen path back into the caller's
 * OPENFILENAME. Both public calls go through RunDialog, which either takes one scripted word as
 * the answer or shows the drawn dialog with a Browse on its own stack as the shared state.
 * Procedure receives that Browse as the dialog parameter, refills the lists through Fill and hands
 * OK to Accept. Both ways end in Complete, which does the checks and writes the result. Folders
 * stay in the caller's spelling and are matched against the disk each time they are read.
 */
#include "port/win32/fileDialog.h"

#include "port/win32/messageBox.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace port::win32 {
namespace {

namespace fs = std::filesystem;

// RunDialog sets this to 0 at its start, so a cancel leaves 0 behind; only the size check in
// Complete stores another value. The variable is shared by both dialogs, so a later one overwrites
// it.
DWORD gLastError = 0;

std::string ToSystemPath(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// The sizes are compared first because std::equal with three iterators would read past the end of
// a shorter b. The casts keep tolower defined for characters above 127.
bool SameLetters(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The file or folder a path names, its components matched without regard to case; false
// when there is none.
bool Resolve(const std::string& path, fs::path* found) {
    std::error_code ec;
    // An empty path has no components to walk, so it resolves to "." below. That is how a dialog
    // without an initial directory lists the current one.
    fs::path p(ToSystemPath(path));
    if (fs::exists(p, ec)) {
        *found = p;
        return true;
    }
    // A relative path starts at "." so that there is a directory to list even for its first
    // component.
    fs::path current = p.is_absolute() ? p.root_path() : fs::path(".");
    for (const fs::path& part : p.relative_path()) {
        // A trailing separator yields an empty last component, which names nothing further.
        if (part.empty() || part == ".") continue;
        fs::path exact = current / part;
        // The exact spelling wins over entries that differ in case. It is also the way ".." gets
        // through, since a directory listing does not contain it.
        if (fs::exists(exact, ec)) {
            current = exact;
            continue;
        }
        bool matched = false;
        // With ec, a directory that cannot be opened lists as empty instead of throwing. The
        // iterator holds its own copy of the path, so current may be replaced inside the loop.
        for (const auto& entry : fs::directory_iterator(current, ec)) {
            if (SameLetters(entry.path().filename().string(), part.string())) {
                current = entry.path();
                matched = true;
                break;
            }
        }
        if (!matched) return false;
    }
    *found = current;
    return true;
}

bool PathExists(const std::string& path) {
    fs::path found;
    return Resolve(path, &found);
}

bool IsFolder(const std::string& path) {
    fs::path found;
    std::error_code ec;
    // Resolve must come first: found is filled only when it succeeds.
    return Resolve(path, &found) && fs::is_directory(found, ec);
}

// Full in the game's sense, not the host's: a leading separator of either kind, or a colon in
// second place.
bool Absolute(const std::string& name) {
    return !name.empty() &&
           (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
}

// A full name replaces the folder, and an empty folder adds nothing. "SAVE" and "A.DAT" give
// "SAVE\A.DAT"; "SAVE\" gives the same, without a second separator.
std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || Absolute(name)) return name;
    std::string path = folder;
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    return path + name;
}

// The folder above one, in the same spelling; the folder itself at the top.
std::string Parent(const std::string& folder) {
    // "C:\GAME\" loses its end separator and gives "C:"; "/data" gives "/", as a cut at 0 keeps
    // the root; "GAME" has no separator and comes back as it is. Fill compares the result with the
    // folder to learn whether there is anything above.
    std::string f = folder;
    while (f.size() > 1 && (f.back() == '\\' || f.back() == '/')) f.pop_back();
    const std::size_t cut = f.find_last_of("\\/");
    if (cut == std::string::npos) return f;
    return cut == 0 ? f.substr(0, 1) : f.substr(0, cut);
}

// A pattern with * and ? against a name, without regard to case.
bool Matches(const char* pattern, const char* name) {
    if (!*pattern) return !*name;
    // A star either stands for nothing, or takes one character of the name and stays in force. For
    // "*.DAT" and "a.dat" the first choice fails at "a", the second takes it, and the rest
    // matches.
    if (*pattern == '*') return Matches(pattern + 1, name) || (*name && Matches(pattern, name + 1));
    // The name has run out but the pattern has not. Trailing stars never get here, as the line
    // above lets them match nothing.
    if (!*name) return false;
    if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) !=
                               std::tolower(static_cast<unsigned char>(*name)))
        return false;
    return Matches(pattern + 1, name + 1);
}

// "*.DAT;*.TWG": any of the patterns; "*.*" matches names without a dot too.
bool MatchesAny(const std::string& patterns, const std::string& name) {
    std::size_t start = 0;
    while (start <= patterns.size()) {
        // With "*.DAT;*.TWG" the first end is 5 and the next start 6; the second end is the size,
        // 11, so start becomes 12 and the loop stops. Spaces around a pattern are not trimmed.
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        const std::string one = patterns.substr(start, end - start);
        if (one == "*.*" || Matches(one.c_str(), name.c_str())) return true;
        start = end + 1;
    }
    return false;
}

// Reads the description and pattern pairs of lpstrFilter: "Data\0*.DAT\0\0" gives one pair. The
// empty text at the end is what stops the loop, so the caller's list must have it.
std::vector<std::pair<std::string, std::string>> ParseFilter(const char* filter) {
    std::vector<std::pair<std::string, std::string>> out;
    while (filter && *filter) {
        std::string description = filter;
        filter += description.size() + 1;
        // A description with no pattern after it is dropped.
        if (!*filter) break;
        std::string pattern = filter;
        filter += pattern.size() + 1;
        out.emplace_back(description, pattern);
    }
    // The result is never empty, also for a null filter. RunDialog relies on this when it clamps
    // the index and takes an entry.
    if (out.empty()) out.emplace_back("All files (*.*)", "*.*");
    return out;
}

enum class Outcome { kDone, kRefused, kStay };

// Ends with the file `name` of `folder`: the default extension, the must-exist and overwrite
// checks, then the path into the caller's buffer. kStay when the user should choose again
// (an interactive dialog stays open), kRefused when the dialog ends without a file.
Outcome Complete(OPENFILENAME* ofn, bool open, bool interactive, const std::string& folder,
                 const std::string& name) {
    std::string path = Join(folder, name);
    std::size_t slash = path.find_last_of("\\/");
    std::size_t offset = slash == std::string::npos ? 0 : slash + 1;
    // The search starts at the name, so a dot in a folder does not count as an extension. It finds
    // the first dot: for "A.B.DAT" the extension is "B.DAT".
    std::size_t dot = path.find('.', offset);
    // "SAVE\GAME" with the default "DAT" has offset 5 and becomes "SAVE\GAME.DAT" with dot 9, so
    // nFileExtension is 10. The checks below must see this completed path.
    if (dot == std::string::npos && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
        path += '.';
        dot = path.size() - 1;
        path += ofn->lpstrDefExt;
    }
    const char* title = ofn->lpstrTitle ? ofn->lpstrTitle : "File";
    if (open && (ofn->Flags & OFN_FILEMUSTEXIST) && !PathExists(path)) {
        // With no dialog to go back to, a failed check ends the call, and the error code stays 0.
        if (!interactive) return Outcome::kRefused;
        const std::string text =
            path.substr(offset) +
            "\nFile not found.\nPlease verify the correct file name was given.";
        MessageBox(ofn->hwndOwner, text.c_str(), title, MB_OK | MB_ICONEXCLAMATION);
        return Outcome::kStay;
    }
    if (!open && (ofn->Flags & OFN_OVERWRITEPROMPT) && PathExists(path)) {
        const std::string text = path + " already exists.\nDo you want to replace it?";
        if (MessageBox(ofn->hwndOwner, text.c_str(), title, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return interactive ? Outcome::kStay : Outcome::kRefused;
    }
    // The size needs one more for the terminator, and the 0xFFFF limit lets both offsets fit a
    // WORD. Testing before the first write leaves the proposed name intact on refusal.
    if (path.size() + 1 > ofn->nMaxFile || path.size() > 0xFFFF) {
        gLastError = FNERR_BUFFERTOOSMALL;
        return Outcome::kRefused;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    ofn->nFileOffset = static_cast<WORD>(offset);
    // Without an extension this points at the terminator, so the caller reads an empty text.
    ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos ? path.size() : dot + 1);
    // The title is cut rather than refused: "GAME.DAT" with room for 5 becomes "GAME". A size of 0
    // must be left out, as the subtraction would wrap round.
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
        std::string fileTitle = path.substr(offset);
        std::size_t n = std::min<std::size_t>(fileTitle.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, fileTitle.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    return Outcome::kDone;
}

// --- the drawn dialog

const DialogControlTemplate kControls[] = {
    {0, kDialogCaption, "File name:", 10, 6, 180, 14, false, false},
    {kFileDialogName, kDialogEdit, "", 10, 22, 180, 18, false, false},
    {0, kDialogCaption, "Folders:", 210, 6, 180, 14, false, false},
    {kFileDialogFolder, kDialogCaption, "", 210, 24, 180, 14, false, false},
    {kFileDialogFiles, kDialogListBox, "", 10, 46, 180, 184, false, false},
    {kFileDialogFolders, kDialogListBox, "", 210, 46, 180, 184, false, false},
    {0, kDialogCaption, "Files of type:", 10, 236, 180, 14, false, false},
    {kFileDialogTypes, kDialogComboBox, "", 10, 252, 180, 18, false, false},
    {IDOK, kDialogDefaultButton, "OK", 310, 238, 80, 22, false, false},
    {IDCANCEL, kDialogButton, "Cancel", 310, 266, 80, 22, false, false},
};

// Lives on RunDialog's stack for the length of the modal call, and every helper of the dialog
// works on it. The OPENFILENAME stays the caller's.
struct Browse {
    OPENFILENAME* ofn = nullptr;
    bool open = true;
    std::string folder; // in the caller's spelling
    std::vector<std::pair<std::string, std::string>> filters;
    // Index into filters from 0, whereas nFilterIndex counts from 1.
    int filter = 0;
    std::string pattern;              // a typed pattern in force, else the filter's
    std::string lastName;             // what the edit box held before a folder was picked
    std::vector<std::string> folders; // the folder list's entries, ".." first
};

LRESULT Send(HDLG d, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessage(d, id, message, wParam, lParam);
}

std::string TextOf(HDLG d, int id) {
    // Starts as an empty text, so a read that writes nothing returns one.
    char text[1024] = "";
    GetDlgItemText(d, id, text, sizeof text);
    return text;
}

// Rebuilds both lists and the folder caption from b.folder and b.pattern, so whoever changes
// either must call it afterwards. A folder that cannot be resolved leaves the lists empty apart
// from "..".
void Fill(HDLG d, Browse& b) {
    fs::path where;
    std::error_code ec;
    std::vector<std::string> files, folders;
    if (Resolve(b.folder, &where))
        for (const auto& entry : fs::directory_iterator(where, ec)) {
            const std::string name = entry.path().filename().string();
            // Subfolders are listed whatever the pattern, or the user could not browse past a
            // filter.
            if (entry.is_directory(ec))
                folders.push_back(name);
            else if (MatchesAny(b.pattern, name))
                files.push_back(name);
        }
    auto byLetters = [](const std::string& x, const std::string& y) {
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                            [](char a, char c) {
                                                return std::tolower(static_cast<unsigned char>(a)) <
                                                       std::tolower(static_cast<unsigned char>(c));
                                            });
    };
    std::sort(files.begin(), files.end(), byLetters);
    std::sort(folders.begin(), folders.end(), byLetters);
    // Added after the sort so that it comes first, and left out at the top, where Parent returns
    // the folder itself.
    if (Parent(b.folder) != b.folder) folders.insert(folders.begin(), "..");
    b.folders = folders;
    Send(d, kFileDialogFiles, LB_RESETCONTENT);
    for (const std::string& f : files)
        Send(d, kFileDialogFiles, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
    Send(d, kFileDialogFolders, LB_RESETCONTENT);
    // The brackets are only for show. Procedure takes the bare name from b.folders by the selected
    // index, so the list box and that vector must keep the same order.
    for (const std::string& f : folders) {
        const std::string shown = "[" + f + "]";
        Send(d, kFileDialogFolders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    SetDlgItemText(d, kFileDialogFolder, ToSystemPath(b.folder).c_str());
}

void Enter(HDLG d, Browse& b, const std::string& folder) {
    b.folder = folder;
    // Picking a folder put "name\" in the edit box; this brings back the name from before, so a
    // save name survives browsing.
    SetDlgItemText(d, kFileDialogName, b.lastName.c_str());
    Fill(d, b);
}

// OK: a folder is entered, a pattern filters, a name ends the dialog.
void Accept(HDLG d, Browse& b) {
    std::string text = TextOf(d, kFileDialogName);
    if (text.empty()) return;
    if (text.find_first_of("*?") != std::string::npos) {
        // A typed pattern stays in force through later folder changes, until another one is typed
        // or a type is chosen.
        b.pattern = text;
        Fill(d, b);
        return;
    }
    std::string bare = text;
    while (!bare.empty() && (bare.back() == '\\' || bare.back() == '/')) bare.pop_back();
    // Handled on the spelling, so going up from "DATA\MAPS" gives "DATA" and not "DATA\MAPS\..".
    if (bare == "..") {
        Enter(d, b, Parent(b.folder));
        return;
    }
    // A separator at the end says that a folder is meant. If there is no such folder nothing
    // happens and the dialog stays open, instead of the text being taken as a file name.
    if (!bare.empty() && (bare.size() < text.size() || IsFolder(Join(b.folder, bare)))) {
        // A folder of this one, in its own spelling on the disc.
        fs::path found;
        // A single name takes the disk's spelling: "save" enters "SAVE" if that is the entry. A
        // full path or one of several components is kept as typed.
        if (!Absolute(bare) && bare.find_first_of("\\/") == std::string::npos &&
            IsFolder(Join(b.folder, bare)) && Resolve(Join(b.folder, bare), &found))
            Enter(d, b, Join(b.folder, found.filename().string()));
        else if (IsFolder(Join(b.folder, bare)))
            Enter(d, b, Join(b.folder, bare));
        return;
    }
    const Outcome o = Complete(b.ofn, b.open, true, b.folder, text);
    // In the interactive dialog kRefused comes only from the buffer check; it closes the dialog
    // because another try by the user may not help the caller's buffer.
    if (o != Outcome::kStay) EndDialog(d, o == Outcome::kDone ? 1 : 0);
}

INT_PTR Procedure(HDLG d, UINT message, WPARAM wParam, LPARAM lParam) {
    // The parameter is the address of RunDialog's Browse; a message that comes without one is left
    // unhandled.
    auto* b = reinterpret_cast<Browse*>(GetDialogParameter(d));
    if (!b) return 0;
    OPENFILENAME* ofn = b->ofn;
    const bool hooked = (ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook;
    if (message == WM_INITDIALOG) {
        for (const auto& [description, pattern] : b->filters)
            Send(d, kFileDialogTypes, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(description.c_str()));
        Send(d, kFileDialogTypes, CB_SETCURSEL, WPARAM(b->filter));
        // The proposed name is bounded by nMaxFile, as it may fill the buffer without a
        // terminator.
        std::string proposed(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
        b->lastName = proposed;
        SetDlgItemText(d, kFileDialogName, proposed.c_str());
        Send(d, kFileDialogName, EM_LIMITTEXT, 255);
        Fill(d, *b);
        SetDlgItemFocus(d, kFileDialogName);
        // The hook runs after the controls are filled and the focus is set, so it sees a finished
        // dialog and its changes last. It gets the OPENFILENAME, not the Browse.
        if (hooked) ofn->lpfnHook(d, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn));
        return 1;
    }
    // A nonzero result from the hook ends the handling here, so it can also swallow OK and Cancel.
    if (hooked && ofn->lpfnHook(d, message, wParam, lParam)) return 1;
    if (message != WM_COMMAND_DIALOG) return 0;
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    switch (id) {
    case kFileDialogFiles:
        if (code == LBN_SELCHANGE) {
            const LRESULT at = Send(d, kFileDialogFiles, LB_GETCURSEL);
            char name[1024] = "";
            if (at >= 0 && Send(d, kFileDialogFiles, LB_GETTEXT, WPARAM(at),
                                reinterpret_cast<LPARAM>(name)) != LB_ERR)
                SetDlgItemText(d, kFileDialogName, name);
        }
        return 1;
    case kFileDialogFolders:
        if (code == LBN_SELCHANGE) {
            const LRESULT at = Send(d, kFileDialogFolders, LB_GETCURSEL);
            if (at >= 0 && std::size_t(at) < b->folders.size()) {
                const std::string now = TextOf(d, kFileDialogName);
                // Text ending in a separator is an earlier folder pick, not a name. Remembering it
                // would lose the typed name when two folders are picked in turn.
                if (now.empty() || (now.back() != '\\' && now.back() != '/')) b->lastName = now;
                // The backslash makes Accept treat the text as a folder.
                SetDlgItemText(d, kFileDialogName, (b->folders[std::size_t(at)] + "\\").c_str());
            }
        }
        return 1;
    case kFileDialogTypes:
        if (code == CBN_SELCHANGE) {
            const LRESULT at = Send(d, kFileDialogTypes, CB_GETCURSEL);
            if (at >= 0 && std::size_t(at) < b->filters.size()) {
                b->filter = int(at);
                // Choosing a type replaces a pattern typed earlier.
                b->pattern = b->filters[std::size_t(at)].second;
                Fill(d, *b);
            }
        }
        return 1;
    case IDOK:
        Accept(d, *b);
        return 1;
    case IDCANCEL:
        EndDialog(d, 0);
        return 1;
    default:
        return 0;
    }
}

BOOL RunDialog(OPENFILENAME* ofn, bool open) {
    gLastError = 0;
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return 0;
    const std::string folder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    if (IsHeadless() && !DialogScriptAnswers(kFileDialogResource)) {
        // Answered at once from the script's words.
        std::string name(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
        std::string word;
        if (TakeScriptedWord(word)) {
            if (word == "cancel") return 0;
            if (word.compare(0, 5, "file:") == 0) name = word.substr(5);
        }
        // No proposed name, or "file:" with nothing after it, counts as a refusal.
        if (name.empty()) return 0;
        // With interactive false Complete never returns kStay, so the answer is final.
        return Complete(ofn, open, false, folder, name) == Outcome::kDone ? 1 : 0;
    }
    Browse b;
    b.ofn = ofn;
    b.open = open;
    b.folder = folder;
    b.filters = ParseFilter(ofn->lpstrFilter);
    // An index of 0 becomes -1 and is raised to 0; an index of 5 with three filters becomes 4 and
    // is lowered to 2.
    b.filter = std::clamp(int(ofn->nFilterIndex) - 1, 0, int(b.filters.size()) - 1);
    b.pattern = b.filters[std::size_t(b.filter)].second;
    const DialogTemplate t = {kFileDialogResource,
                              ofn->lpstrTitle ? ofn->lpstrTitle : (open ? "Open" : "Save As"),
                              400,
                              296,
                              kControls,
                              int(sizeof kControls / sizeof kControls[0])};
    // The template and the Browse are locals, which works because the call returns only once the
    // dialog has ended. Any result but Accept's 1 counts as refused.
    return DialogBoxIndirectParam(&t, ofn->hwndOwner, Procedure, reinterpret_cast<LPARAM>(&b)) == 1
               ? 1
               : 0;
}

} // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) {
    return RunDialog(ofn, true);
}
BOOL GetSaveFileName(OPENFILENAME* ofn) {
    return RunDialog(ofn, false);
}
DWORD CommDlgExtendedError() {
    return gLastError;
}

} // namespace port::win32
