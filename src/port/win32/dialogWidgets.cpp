// The drawn dialog of interactive runs: our own small widget set over a 640x480 picture, and
// where its controls and a dropped combo list lie on it.
#include "port/win32/dialogInternal.h"
#include "port/win32/window.h"

#include "port/ddraw/ddraw.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace port::win32 {

namespace dialogParts {

namespace {

// Entries a dropped combo list shows at once.
constexpr int kDropRows = 8;

// Pixels lie row by row from the top, three bytes each with red first, and start black. A colour
// is 0x00BBGGRR, so its low byte goes in first: 0xF0D0A0 is stored as A0, D0, F0.
struct Canvas {
    std::vector<std::uint8_t> rgb = std::vector<std::uint8_t>(kScreenWidth * kScreenHeight * 3, 0);
    // The loop bounds do the clipping, so a rectangle may hang over an edge of the picture, and a
    // zero or negative size draws nothing. PaintDialog relies on this when it subtracts margins
    // from narrow controls.
    void Fill(int x, int y, int w, int h, DWORD colour) {
        for (int yy = std::max(0, y); yy < std::min(kScreenHeight, y + h); ++yy)
            for (int xx = std::max(0, x); xx < std::min(kScreenWidth, x + w); ++xx) {
                std::uint8_t* p = &rgb[std::size_t(yy * kScreenWidth + xx) * 3];
                p[0] = std::uint8_t(colour & 0xFF);
                p[1] = std::uint8_t((colour >> 8) & 0xFF);
                p[2] = std::uint8_t((colour >> 16) & 0xFF);
            }
    }
    void Frame(int x, int y, int w, int h, DWORD colour) {
        Fill(x, y, w, 1, colour);
        Fill(x, y + h - 1, w, 1, colour);
        Fill(x, y, 1, h, colour);
        Fill(x + w - 1, y, 1, h, colour);
    }
};

// The initializer runs once and its result is kept, a null one too: if SDL_ttf does not start or
// the font does not open, there is no second attempt and Text draws nothing.
TTF_Font* DialogFont() {
    static TTF_Font* font = [] {
        if (!TTF_WasInit() && TTF_Init() != 0) return static_cast<TTF_Font*>(nullptr);
        return TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11);
    }();
    return font;
}

// Text in the colour (0x00BBGGRR), clipped to the width.
void Text(Canvas& c, int x, int y, int width, const std::string& text, DWORD colour) {
    TTF_Font* font = DialogFont();
    if (!font || text.empty() || width <= 0) return;
    SDL_Color ink{std::uint8_t(colour & 0xFF), std::uint8_t((colour >> 8) & 0xFF),
                  std::uint8_t((colour >> 16) & 0xFF), 255};
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, text.c_str(), ink);
    if (!glyphs) return;
    // The conversion fixes the layout that the loop unpacks: alpha in the top byte, then red,
    // green and blue. It yields a separate surface, so the rendered one can be freed at once.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(glyphs);
    if (!argb) return;
    SDL_LockSurface(argb);
    for (int yy = 0; yy < argb->h; ++yy) {
        const int ty = y + yy;
        if (ty < 0 || ty >= kScreenHeight) continue;
        // The pitch is in bytes and may exceed four times the width, so the row address is worked
        // out in bytes before the cast to pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + std::ptrdiff_t(yy) * argb->pitch);
        for (int xx = 0; xx < std::min(argb->w, width); ++xx) {
            const int tx = x + xx;
            if (tx < 0 || tx >= kScreenWidth) continue;
            const std::uint32_t v = row[xx];
            const unsigned a = v >> 24;
            if (!a) continue;
            std::uint8_t* p = &c.rgb[std::size_t(ty * kScreenWidth + tx) * 3];
            const unsigned rgb[3] = {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF};
            // Blends by coverage over what is already drawn: black ink at alpha 128 over 192 gives
            // (0 * 128 + 192 * 127) / 255 = 95, and alpha 255 gives the ink itself.
            for (int k = 0; k < 3; ++k) p[k] = std::uint8_t((rgb[k] * a + p[k] * (255 - a)) / 255);
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
}

} // namespace

// Finds the client corner in picture coordinates, around which PaintDialog adds 2 pixels at the
// sides and bottom and 20 on top. Painting, DroppedList and GetDlgItemPlace share it, so reported
// places match the picture. An unplaced dialog is centred: 300x200 gives x = 170 and y = (480 -
// 200 + 20) / 2 = 150.
void Origin(const Dialog* d, int* x, int* y) {
    if (d->placed) {
        // The outer corner on the screen, less the owner's client origin, inside the frame
        // and title bar; kept on the picture.
        RECT client{0, 0, 0, 0};
        // Without an owner the rectangle stays zero and the placement counts from the picture's
        // corner. Below, placeX 100 with client.left 40 gives 62. The inner max keeps the upper
        // limit from falling under the lower one, which std::clamp requires: a 640 wide dialog
        // would otherwise give -2 against 2.
        if (d->owner) GetClientScreenRect(d->owner, &client);
        *x = std::clamp(d->placeX - client.left + 2, 2,
                        std::max(2, kScreenWidth - d->source->width - 2));
        *y = std::clamp(d->placeY - client.top + 20, 20,
                        std::max(20, kScreenHeight - d->source->height - 2));
        return;
    }
    *x = (kScreenWidth - d->source->width) / 2;
    // Room for the title bar above.
    *y = std::max(20, (kScreenHeight - d->source->height + 20) / 2);
}

// Controls and templates are paired by index. A control beyond the template's array gets null, and
// the callers here pass over it.
const DialogControlTemplate* TemplateOf(const Dialog* d, std::size_t index) {
    return index < std::size_t(d->source->controlCount) ? &d->source->controls[index] : nullptr;
}

// The list lines shown: the tail when the list holds more than fit, else from the top.
int FirstShownItem(const Control& c, int height) {
    // Four pixels of the height go to the border and margin; a list too low for one line still
    // counts as fitting one.
    const int fit = std::max(1, (height - 4) / kLineHeight);
    const int count = int(c.items.size());
    if (count <= fit) return 0;
    // A selection above the tail page pulls the view up until it is the bottom line. With 12 items
    // and room for 5, selection 6 starts the view at 2, selection 3 at 0, and selection 7 or
    // later, or none, at 7.
    if (c.selection >= 0 && c.selection < count - fit) return std::max(0, c.selection - fit + 1);
    return count - fit;
}

// Works out where the open list lies and also tidies up: if the remembered id no longer names a
// usable combo box, it is reset to 0. So a mere query can change the dialog, and place is filled
// in only when the result is true.
bool DroppedList(Dialog* d, DropPlace* place) {
    if (!d->dropped) return false;
    for (std::size_t i = 0; i < d->controls.size(); ++i) {
        const Control& k = d->controls[i];
        const DialogControlTemplate* t = TemplateOf(d, i);
        if (k.id != d->dropped || !t) continue;
        // The id has matched, so searching on is pointless; the break leads to the reset below the
        // loop.
        if (!Focusable(k) || k.kind != kDialogComboBox || k.items.empty()) break;
        int ox = 0, oy = 0;
        Origin(d, &ox, &oy);
        const int count = int(k.items.size());
        place->rows = std::min(count, kDropRows);
        place->width = t->width;
        place->height = place->rows * kLineHeight + 4;
        place->x = ox + t->x;
        place->y = oy + t->y + t->height;
        // A list that would run past the bottom of the picture opens upwards, ending at the combo
        // box's top edge.
        if (place->y + place->height > kScreenHeight) place->y = oy + t->y - place->height;
        // Scrolls just far enough to keep the highlight in view, on the bottom row once it is past
        // the first page. With 20 items and 8 rows, highlight 10 gives first = 3 and highlight 19
        // gives 12. Since rows is at most count, the upper limit cannot be negative.
        const int h = std::clamp(d->dropHighlight, 0, count - 1);
        place->first = std::clamp(h - place->rows + 1, 0, count - place->rows);
        return true;
    }
    d->dropped = 0;
    return false;
}

namespace {

// Paints from back to front, so the order of steps decides what covers what. The dialog is not
// const because DroppedList may reset its open list and owner-drawn lines call its procedure.
void PaintDialog(Dialog* d, Canvas& c) {
    c.Fill(0, 0, kScreenWidth, kScreenHeight, 0x202020);
    int ox = 0, oy = 0;
    Origin(d, &ox, &oy);
    c.Fill(ox - 2, oy - 20, d->source->width + 4, d->source->height + 22, 0xC0C0C0);
    c.Fill(ox - 2, oy - 20, d->source->width + 4, 18, 0x800000);
    Text(c, ox + 4, oy - 18, d->source->width, d->source->caption ? d->source->caption : "",
         0xFFFFFF);
    for (std::size_t i = 0; i < d->controls.size(); ++i) {
        const Control& k = d->controls[i];
        const DialogControlTemplate* t = TemplateOf(d, i);
        if (!t || !k.visible || t->width <= 0) continue;
        const int x = ox + t->x, y = oy + t->y, w = t->width, h = t->height;
        const DWORD ink = k.enabled ? 0x000000 : 0x808080;
        // Id 0 is ruled out because a focus of 0 would otherwise mark every control without an id
        // as focused.
        const bool focused = d->focus == k.id && k.id != 0;
        switch (k.kind) {
        case kDialogGroup:
            // The frame starts 6 pixels down so that its top line runs behind the caption. The
            // fill then blanks that line at an estimated 8 pixels per byte of text, 40 for
            // "Sound"; an empty caption leaves the line whole.
            c.Frame(x, y + 6, w, h - 6, 0x808080);
            c.Fill(x + 6, y, std::min(w - 12, 8 * int(k.text.size())), 13, 0xC0C0C0);
            Text(c, x + 8, y, w - 16, k.text, ink);
            break;
        case kDialogCaption:
            Text(c, x, y, w, k.text, ink);
            break;
        case kDialogButton:
        case kDialogDefaultButton:
            c.Fill(x, y, w, h, 0xD8D8D8);
            c.Frame(x, y, w, h, focused ? 0x000000 : 0x606060);
            if (focused) c.Frame(x + 1, y + 1, w - 2, h - 2, 0x000000);
            Text(c, x + 6, y + (h - kLineHeight) / 2, w - 8, k.text, ink);
            break;
        case kDialogEdit:
            c.Fill(x, y, w, h, k.enabled ? 0xFFFFFF : 0xE0E0E0);
            c.Frame(x, y, w, h, focused ? 0x000000 : 0x808080);
            // The underscore stands in for a caret, at the end of the text.
            Text(c, x + 3, y + 1, w - 6, k.text + (focused ? "_" : ""), ink);
            break;
        case kDialogComboBox: {
            c.Fill(x, y, w, h, k.enabled ? 0xFFFFFF : 0xE0E0E0);
            c.Frame(x, y, w, h, focused ? 0x000000 : 0x808080);
            const std::string shown = k.selection >= 0 && k.selection < int(k.items.size())
                                          ? k.items[std::size_t(k.selection)].text
                                          : "";
            // The text stops 17 pixels short of the right edge, which keeps it clear of the arrow
            // letter drawn 12 pixels from that edge.
            Text(c, x + 3, y + 1, w - 20, shown, ink);
            Text(c, x + w - 12, y + 1, 12, "v", ink);
            break;
        }
        case kDialogListBox:
        case kDialogOwnerDrawList: {
            c.Fill(x, y, w, h, 0xFFFFFF);
            c.Frame(x, y, w, h, focused ? 0x000000 : 0x808080);
            const int first = FirstShownItem(k, h);
            for (int n = first, row = 0;
                 n < int(k.items.size()) && (row + 1) * kLineHeight <= h - 4; ++n, ++row) {
                const Item& item = k.items[std::size_t(n)];
                const int ly = y + 2 + row * kLineHeight;
                DWORD colour = ink;
                std::string text = item.text;
                if (n == k.selection) c.Fill(x + 1, ly, w - 2, kLineHeight, 0xF0D0A0);
                if (k.kind == kDialogOwnerDrawList) {
                    // The procedure gets no canvas. It answers through the struct, for instance by
                    // DrawDialogItemText, and the line is drawn from that after the call returns.
                    // The painted fields are preset to the plain text and ink, so a line the
                    // procedure leaves alone still appears.
                    DRAWITEMSTRUCT draw{};
                    draw.controlId = k.id;
                    draw.itemId = n;
                    draw.itemData = item.data;
                    draw.itemText = item.text.c_str();
                    draw.left = x;
                    draw.top = ly;
                    draw.right = x + w;
                    draw.bottom = ly + kLineHeight;
                    draw.selected = n == k.selection;
                    draw.paintedColour = ink;
                    draw.paintedText = item.text;
                    d->procedure(d, WM_DRAWITEM, WPARAM(k.id), reinterpret_cast<LPARAM>(&draw));
                    colour = draw.paintedColour;
                    text = draw.paintedText;
                }
                Text(c, x + 3, ly, w - 6, text, colour);
            }
            break;
        }
        }
    }
    // A dropped list lies over everything else.
    DropPlace drop;
    if (DroppedList(d, &drop)) {
        const Control* k = d->Find(d->dropped);
        c.Fill(drop.x, drop.y, drop.width, drop.height, 0xFFFFFF);
        c.Frame(drop.x, drop.y, drop.width, drop.height, 0x000000);
        for (int row = 0; row < drop.rows; ++row) {
            const int n = drop.first + row;
            const int ly = drop.y + 2 + row * kLineHeight;
            // This compares the highlight as stored, not the clamped value DroppedList scrolls by,
            // so an index outside the list lights no row.
            const bool lit = n == d->dropHighlight;
            if (lit) c.Fill(drop.x + 1, ly, drop.width - 2, kLineHeight, 0x800000);
            Text(c, drop.x + 3, ly, drop.width - 6, k->items[std::size_t(n)].text,
                 lit ? 0xFFFFFF : 0x000000);
        }
    }
}

} // namespace

// Each call repaints the whole picture on a new canvas; nothing is carried over from the last
// frame.
void DrawDialog(Dialog* d) {
    Canvas c;
    PaintDialog(d, c);
    port::ddraw::PresentRgbPicture(c.rgb.data(), kScreenWidth, kScreenHeight, d->owner);
}

} // namespace dialogParts

using namespace dialogParts;

// Meant to be called while WM_DRAWITEM is handled: it only records text and colour, which
// PaintDialog draws afterwards. A second call for the same line replaces the first, and null text
// gives a blank line.
void DrawDialogItemText(DRAWITEMSTRUCT* item, const char* text, DWORD colour) {
    if (!item) return;
    item->paintedColour = colour;
    item->paintedText = text ? text : "";
}

// Gives the same picture as DrawDialog without presenting it. The swap hands over the buffer
// uncopied, 640 * 480 * 3 = 921600 bytes, and drops the caller's old contents.
void PaintDialogPicture(HDLG d, std::vector<std::uint8_t>* rgb) {
    if (!d || !rgb) return;
    Canvas c;
    PaintDialog(d, c);
    rgb->swap(c.rgb);
}

// Reports a control's place in picture coordinates, hidden controls included. Null output pointers
// are skipped, and on false no output is written.
bool GetDlgItemPlace(HDLG d, int id, int* x, int* y, int* width, int* height) {
    if (!d) return false;
    for (std::size_t i = 0; i < d->controls.size(); ++i) {
        const DialogControlTemplate* t = TemplateOf(d, i);
        if (!t || d->controls[i].id != id) continue;
        int ox = 0, oy = 0;
        Origin(d, &ox, &oy);
        if (x) *x = ox + t->x;
        if (y) *y = oy + t->y;
        if (width) *width = t->width;
        if (height) *height = t->height;
        return true;
    }
    return false;
}

// Asking through DroppedList means a stale id is cleared and reported as 0 rather than returned.
int GetDroppedCombo(HDLG d) {
    DropPlace drop;
    return d && DroppedList(d, &drop) ? d->dropped : 0;
}

} // namespace port::win32
