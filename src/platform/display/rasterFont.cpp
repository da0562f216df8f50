/*
 * Stores and draws fonts whose glyphs stand side by side in one sheet picture. A text file names
 * the sheet and lists the glyphs' left columns in groups that run from high character codes to
 * low. SetFace expands these into positions, where a character's width is the next position minus
 * its own and zero means no glyph. Measuring and drawing both work from that table. SetFace
 * replaces sheet and positions only after the whole file has parsed, so a failed load keeps the
 * previous face.
 */
#include "platform/core/devFile.h"
#include "platform/core/filePtr.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/font.h"
#include "port/win32/file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr const char* kFontDirectory = "data\\fonts";
// Character 255 needs position 256 as its right edge; index 257 is filled but not copied to
// positions.
constexpr int kTableSize = 258;

// The next non-empty line without its line end; false at the end of the file.
bool NextLine(std::FILE* file, char* line, int size) {
    // A line longer than the buffer comes back in pieces, over several calls.
    while (std::fgets(line, size, file)) {
        std::size_t n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
        if (n > 0) return true;
    }
    return false;
}

} // namespace

// Returns 1 on success. positions[256] is not written, since SetFace uses the sheet's width as the
// right edge of the highest glyph. If only A and B have glyphs, at columns 10 and 18, the group is
// the lines B, 2, 18, 10.
int WriteRasterFontMetrics(const char* path, const char* sheetFileName,
                           const int32_t positions[257]) {
    if (!path || !sheetFileName || !*sheetFileName) return 0;
    std::string text = std::string(sheetFileName) + "\n";
    // Character 0 cannot head a group (its line would be empty); it never has a glyph here.
    int c = 255;
    while (c > 0) {
        // Characters of zero width are left out; SetFace gives them the position of the next
        // higher code, which makes their width zero again.
        if (positions[c + 1] == positions[c]) {
            --c;
            continue;
        }
        int low = c;
        while (low > 1 && positions[low] != positions[low - 1]) --low;
        text += static_cast<char>(c);
        text += '\n';
        text += std::to_string(c - low + 1);
        text += '\n';
        for (int k = c; k >= low; --k) {
            text += std::to_string(positions[k]);
            text += '\n';
        }
        c = low - 1;
    }
    std::FILE* f = port::win32::OpenFile(path, "wb");
    if (!f) return 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The file is closed even after a short write, and a failed close also counts as failure.
    return std::fclose(f) == 0 && written ? 1 : 0;
}

RasterFont::RasterFont(const char* name, int width, int height) {
    transparent = 1;
    SetFace(name, width, height);
}

RasterFont::~RasterFont() {
    delete sheet;
}

// The width and height arguments are ignored; the sheet determines the glyph size.
void RasterFont::SetFace(const char* name, int, int) {
    if (!name || !gDisplay) return;
    FilePtr file(OpenDataFile(kFontDirectory, name, "rsf", "rt"));
    if (!file) return;
    char line[100];
    if (!NextLine(file.get(), line, sizeof line)) return;
    char path[kPathBufferSize];
    if (!MakePath(path, nullptr, kFontDirectory, line, nullptr)) return;
    // The picture loader treats a missing file as a broken installation; a font without its
    // sheet is only left without one.
    if (!FilePtr(OpenDataFile(nullptr, path, nullptr, "rb"))) return;
    std::unique_ptr<Pixmap> newSheet(gDisplay->LoadPixmap(path, 1, 1));
    // LoadPixmap can return a pixmap that is not valid, so null is not the only failure.
    if (!newSheet || !newSheet->valid) return;
    // The top left pixel of the sheet defines the transparent colour.
    newSheet->SetColorKey(newSheet->GetPixel(0, 0));

    // Groups run from high character codes to low; every index gets a column position.
    const int sheetWidth = newSheet->width;
    auto column = [sheetWidth](const char* text) {
        // Text that is not a number gives column 0, and columns past the sheet are pulled back to
        // its right edge.
        return std::clamp(std::atoi(text), 0, sheetWidth);
    };
    int32_t table[kTableSize];
    int next = sheetWidth;
    int index = kTableSize - 1;
    while (NextLine(file.get(), line, sizeof line)) {
        const int high = static_cast<unsigned char>(line[0]);
        if (!NextLine(file.get(), line, sizeof line)) return;
        const int count = std::max(0, std::atoi(line));
        // Codes between the previous group and this one get the last column read, so they have no
        // width.
        for (; index > high && index >= 0; --index) table[index] = next;
        for (int k = 0; k < count; ++k) {
            if (!NextLine(file.get(), line, sizeof line)) return;
            // A count larger than high + 1 makes this negative; such lines are still consumed but
            // not stored.
            const int at = high - k;
            next = column(line);
            if (at >= 0 && at < kTableSize) table[at] = next;
        }
        // The next code to fill lies just below the group: high 90 with count 26 gives 64. The
        // minimum keeps a group that is out of order from moving the fill position back up.
        index = std::min(index, high - count);
    }
    for (; index >= 0; --index) table[index] = next;
    delete sheet;
    sheet = newSheet.release();
    std::copy(table, table + 257, positions);
}

uint32_t RasterFont::GetColorKey() {
    return sheet ? sheet->GetColorKey() : 0;
}

int RasterFont::GetHeight() {
    return sheet ? sheet->height + topMargin + bottomMargin : 0;
}

// A character without a glyph takes no space at all, not even the margins.
int RasterFont::GetCharWidth(char c) {
    const auto u = static_cast<unsigned char>(c);
    const int glyph = positions[u + 1] - positions[u];
    if (!sheet || glyph <= 0) return 0;
    return glyph + leftMargin + rightMargin;
}

// Null or empty text is 0 wide but still has the font's full height.
void RasterFont::GetTextSize(const char* text, int* width, int* height) {
    int w = 0;
    for (const char* p = text; p && *p; ++p) w += GetCharWidth(*p);
    if (width) *width = w;
    if (height) *height = GetHeight();
}

void RasterFont::SetBackColor(int red, int green, int blue) {
    backColor[0] = static_cast<uint8_t>(red);
    backColor[1] = static_cast<uint8_t>(green);
    backColor[2] = static_cast<uint8_t>(blue);
}

// Returns the same advance as GetCharWidth, which keeps drawn text in step with GetTextSize.
int RasterFont::DrawChar(Pixmap* target, int x, int y, char c) {
    const auto u = static_cast<unsigned char>(c);
    const int glyph = positions[u + 1] - positions[u];
    if (!sheet || glyph <= 0) return 0;
    sheet->CopyTo(target, x + leftMargin, y + topMargin, positions[u], 0, glyph, sheet->height);
    return leftMargin + rightMargin + glyph;
}

void RasterFont::DrawText(Pixmap* target, int x, int y, const char* text) {
    if (!target || !text) return;
    // The background is filled once for the whole text before any glyph, because a later fill
    // would cover them.
    if (!transparent && gDisplay) {
        int w = 0, h = 0;
        GetTextSize(text, &w, &h);
        if (w > 0 && h > 0)
            target->FillRect(gDisplay->MakeColor(backColor[0], backColor[1], backColor[2]), x, y, w,
                             h);
    }
    for (const char* p = text; *p; ++p) x += DrawChar(target, x, y, *p);
}
