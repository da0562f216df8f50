#include "port/win32/fileDialog.h"

#include "port/win32/messageBox.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace port::win32 {
namespace {

DWORD gLastError = 0;

std::string ToSystemPath(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// Case-insensitive existence test of a path whose components may differ in case.
bool PathExists(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p(ToSystemPath(path));
    if (fs::exists(p, ec)) return true;
    fs::path current = p.is_absolute() ? p.root_path() : fs::path(".");
    for (const fs::path& part : p.relative_path()) {
        if (part.empty() || part == ".") continue;
        fs::path exact = current / part;
        if (fs::exists(exact, ec)) {
            current = exact;
            continue;
        }
        bool found = false;
        std::string want = part.string();
        for (const auto& entry : fs::directory_iterator(current, ec)) {
            std::string name = entry.path().filename().string();
            if (name.size() == want.size() &&
                std::equal(name.begin(), name.end(), want.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                })) {
                current = entry.path();
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

BOOL RunDialog(OPENFILENAME* ofn, bool open) {
    gLastError = 0;
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return 0;
    std::string name(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    if (IsHeadless()) {
        std::string word;
        if (TakeScriptedWord(word)) {
            if (word == "cancel") return 0;
            if (word.compare(0, 5, "file:") == 0) name = word.substr(5);
        }
    }
    if (name.empty()) return 0;
    // A bare name lies in the initial directory.
    std::string path = name;
    bool absolute = name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':');
    if (!absolute && ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
        path = ofn->lpstrInitialDir;
        if (path.back() != '\\' && path.back() != '/') path += '\\';
        path += name;
    }
    std::size_t slash = path.find_last_of("\\/");
    std::size_t offset = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.find('.', offset);
    if (dot == std::string::npos && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
        path += '.';
        dot = path.size() - 1;
        path += ofn->lpstrDefExt;
    }
    if (!IsHeadless()) {
        std::string text = std::string(open ? "Open " : "Save as ") + path + " ?";
        if (MessageBox(ofn->hwndOwner, text.c_str(), ofn->lpstrTitle ? ofn->lpstrTitle : "File",
                       MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return 0;
    }
    if (open && (ofn->Flags & OFN_FILEMUSTEXIST) && !PathExists(path)) return 0;
    if (!open && (ofn->Flags & OFN_OVERWRITEPROMPT) && PathExists(path)) {
        std::string text = path + " already exists.\nDo you want to replace it?";
        if (MessageBox(ofn->hwndOwner, text.c_str(), ofn->lpstrTitle ? ofn->lpstrTitle : "File",
                       MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return 0;
    }
    if (path.size() + 1 > ofn->nMaxFile || path.size() > 0xFFFF) {
        gLastError = FNERR_BUFFERTOOSMALL;
        return 0;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    ofn->nFileOffset = static_cast<WORD>(offset);
    ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos ? path.size() : dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
        std::string title = path.substr(offset);
        std::size_t n = std::min<std::size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, title.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    return 1;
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
