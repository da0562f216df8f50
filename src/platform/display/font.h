// Fonts that write text into pixmaps: GDI fonts from a table of six logical fonts, and
// raster fonts whose glyphs are cut from one picture by a table of column positions.
#pragma once

#include "port/win32/gdi.h"

#include <cstdint>
#include <memory>

class Pixmap;

struct FontStyle {
    const char* name;
    int32_t width;
    int32_t height;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

class Font {
public:
    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    virtual ~Font() = default;

    virtual void DrawText(Pixmap* target, int x, int y, const char* text) = 0;
    virtual int DrawChar(Pixmap* target, int x, int y, char c) = 0;
    virtual void SetStyle(const FontStyle& style);
    virtual void SetFace(const char* name, int width, int height) = 0;
    virtual void SetColor(int red, int green, int blue) = 0;
    virtual void SetBackColor(int red, int green, int blue) = 0;
    virtual uint32_t GetColorKey() { return 0; }
    virtual int GetHeight() = 0;
    virtual int GetCharWidth(char c) = 0;
    virtual void GetTextSize(const char* text, int* width, int* height) = 0;
    virtual void SetAlign(int mode) = 0;

    int32_t alignment = 0; // GDI text-alignment flags: 0 left, 6 centred
    int32_t transparent = 1;
    int32_t leftMargin = 0;
    int32_t rightMargin = 1;
    int32_t topMargin = 1;
    int32_t bottomMargin = 1;
};

// The logical font of a table row, found by name without regard to case; null when none.
const port::win32::LOGFONT* FindNamedLogFont(const char* name);

class GdiFont : public Font {
public:
    GdiFont(const char* name, int width, int height);
    ~GdiFont() override;

    void DrawText(Pixmap* target, int x, int y, const char* text) override;
    int DrawChar(Pixmap* target, int x, int y, char c) override;
    void SetFace(const char* name, int width, int height) override;
    void SetColor(int red, int green, int blue) override;
    void SetBackColor(int red, int green, int blue) override;
    int GetHeight() override { return metrics.tmHeight; }
    int GetCharWidth(char c) override;
    void GetTextSize(const char* text, int* width, int* height) override;
    void SetAlign(int mode) override;

    port::win32::HFONT font = nullptr;
    port::win32::TEXTMETRIC metrics = {};
    port::win32::LOGFONT logFont = {};
    port::win32::COLORREF backColor = 0xFFFFFF;
    port::win32::COLORREF textColor = 0;

private:
    int DrawInto(Pixmap* target, int x, int y, const char* text, int length);
};

// Writes a raster font's metric file (atomically) for a glyph sheet: one group per run of
// characters with glyphs, from high codes to low. positions as RasterFont keeps them; the
// positions above the last glyph are the sheet's width. 1 on success.
int WriteRasterFontMetrics(const char* path, const char* sheetFileName,
                           const int32_t positions[257]);

class RasterFont : public Font {
public:
    RasterFont(const char* name, int width, int height);
    ~RasterFont() override;

    void DrawText(Pixmap* target, int x, int y, const char* text) override;
    int DrawChar(Pixmap* target, int x, int y, char c) override;
    void SetFace(const char* name, int width, int height) override;
    void SetColor(int, int, int) override {}
    void SetBackColor(int red, int green, int blue) override;
    uint32_t GetColorKey() override;
    int GetHeight() override;
    int GetCharWidth(char c) override;
    void GetTextSize(const char* text, int* width, int* height) override;
    void SetAlign(int mode) override { alignment = mode; }

    Pixmap* sheet = nullptr;
    uint8_t backColor[3] = {0, 0, 0};
    // Character c occupies columns positions[c] .. positions[c + 1] - 1 of the sheet.
    int32_t positions[257] = {};
};
