/*
 * Writes and measures text with GDI fonts made from a small table of named logical fonts. SetFace
 * copies a table row, applies the caller's size, creates the font and reads its metrics. Drawing
 * borrows a device context from the target pixmap, while measuring uses the screen's context
 * through a scoped helper. Colours and alignment are kept in the object and applied anew at each
 * draw.
 */
#include "platform/display/ddrwpmap.h"
#include "platform/display/font.h"

#include <cstring>

using namespace port::win32;

namespace {

struct NamedLogFont {
    const char* name;
    LOGFONT logFont;
};

// Takes height before width, in the order of LOGFONT and the reverse of SetFace.
constexpr LOGFONT Row(LONG height, LONG width, LONG weight, BYTE charSet) {
    return LOGFONT{height, width, 0, 0, weight, 0, 0, 0, charSet, 0, 0, 0, 0, ""};
}

const NamedLogFont kLogFonts[] = {
    {"default", Row(0, 0, 0, DEFAULT_CHARSET)},
    {"typewriter", Row(15, 0, 0, OEM_CHARSET)},
    {"mac", Row(0, 0, 0, MAC_CHARSET)},
    {"numeral", Row(24, 10, 700, MAC_CHARSET)},
    {"bigandbold", Row(40, 30, 700, DEFAULT_CHARSET)},
    {"bigass", Row(120, 90, 700, DEFAULT_CHARSET)},
};

// Folds the letters A to Z alone, independent of the locale.
bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    // Equal only if both strings ended together, so a mere prefix does not match.
    return *a == *b;
}

// The screen's device context with a font selected, for measuring.
class ScreenFontDc {
public:
    explicit ScreenFontDc(HFONT font) : dc_(port::win32::GetDC(nullptr)) {
        if (font) previous_ = SelectObject(dc_, font);
    }
    ~ScreenFontDc() {
        // The font must be out of the context before its owner can delete it.
        if (previous_) SelectObject(dc_, previous_);
        port::win32::ReleaseDC(nullptr, dc_);
    }
    ScreenFontDc(const ScreenFontDc&) = delete;
    ScreenFontDc& operator=(const ScreenFontDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ previous_ = nullptr;
};

} // namespace

const LOGFONT* FindNamedLogFont(const char* name) {
    if (!name) return nullptr;
    for (const NamedLogFont& row : kLogFonts)
        if (EqualNoCase(row.name, name)) return &row.logFont;
    return nullptr;
}

void Font::SetStyle(const FontStyle& style) {
    SetFace(style.name, style.width, style.height);
    SetColor(style.red, style.green, style.blue);
}

GdiFont::GdiFont(const char* name, int width, int height) {
    transparent = 1;
    if (name)
        SetFace(name, width, height);
    else
        SetFace("default", 0, 0);
    backColor = 0xFFFFFF;
    textColor = 0;
    SetAlign(0);
}

GdiFont::~GdiFont() {
    if (font) DeleteObject(font);
}

// An unknown or null name leaves the current font in place. A zero width or height keeps the row's
// own value: "numeral" with 0 and 30 gives width 10, height 30 and weight 700.
void GdiFont::SetFace(const char* name, int width, int height) {
    const LOGFONT* row = FindNamedLogFont(name);
    if (!row) return;
    logFont = *row;
    if (width) logFont.lfWidth = width;
    if (height) logFont.lfHeight = height;
    if (font) DeleteObject(font);
    font = CreateFontIndirectA(&logFont);
    // Measured at once, because GetHeight answers from the stored metrics.
    ScreenFontDc dc(font);
    GetTextMetricsA(dc.get(), &metrics);
}

void GdiFont::SetColor(int red, int green, int blue) {
    textColor = RGB(static_cast<BYTE>(red), static_cast<BYTE>(green), static_cast<BYTE>(blue));
}

void GdiFont::SetBackColor(int red, int green, int blue) {
    backColor = RGB(static_cast<BYTE>(red), static_cast<BYTE>(green), static_cast<BYTE>(blue));
}

// Takes 0 for left and 2 for centred, stored as GDI flag 6; other modes change nothing.
void GdiFont::SetAlign(int mode) {
    if (mode == 0)
        alignment = 0;
    else if (mode == 2)
        alignment = 6;
}

// Returns the width of the text in pixels, or 0 when there is no target, text or device context. A
// context that was obtained is handed back before returning.
int GdiFont::DrawInto(Pixmap* target, int x, int y, const char* text, int length) {
    if (!target || !text) return 0;
    HDC dc = target->GetDC();
    if (!dc) return 0;
    SetTextColor(dc, textColor);
    SetBkColor(dc, backColor);
    SetBkMode(dc, transparent ? TRANSPARENT : OPAQUE);
    SetTextAlign(dc, static_cast<UINT>(alignment));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    // GDI draws in surface coordinates, so the raster's position is converted in place first.
    target->ToSurfaceCoords(&x, &y);
    TextOutA(dc, x, y, text, length);
    SIZE size{0, 0};
    GetTextExtentPointA(dc, text, length, &size);
    if (previous) SelectObject(dc, previous);
    target->ReleaseDC();
    return size.cx;
}

void GdiFont::DrawText(Pixmap* target, int x, int y, const char* text) {
    if (text) DrawInto(target, x, y, text, static_cast<int>(std::strlen(text)));
}

int GdiFont::DrawChar(Pixmap* target, int x, int y, char c) {
    // The length of 1 matters, as a single character has no terminator.
    return DrawInto(target, x, y, &c, 1);
}

int GdiFont::GetCharWidth(char c) {
    ScreenFontDc dc(font);
    SIZE size{0, 0};
    GetTextExtentPointA(dc.get(), &c, 1, &size);
    return size.cx;
}

// Null text measures 0 by 0, and either result pointer may be null.
void GdiFont::GetTextSize(const char* text, int* width, int* height) {
    ScreenFontDc dc(font);
    SIZE size{0, 0};
    if (text) GetTextExtentPointA(dc.get(), text, static_cast<int>(std::strlen(text)), &size);
    if (width) *width = size.cx;
    if (height) *height = size.cy;
}
