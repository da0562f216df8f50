/*
 * Renders UTF-8 text in a DejaVu face, white on black, and copies the 8-bit result into a tightly
 * packed coverage mask. The font belongs to the cache, so only the surface is freed here. On
 * failure the output is left unchanged.
 */
#include "port/image/textImage.h"

#include "port/image/dejavuFaces.h"

#include <SDL_ttf.h>

namespace port::image {

bool RenderTextMask(const char* text, int pointSize, bool bold, TextMask* out) {
    if (!text || !*text || !out || pointSize <= 0) return false;
    TTF_Font* font = OpenDejaVuFace(bold ? DejaVuFace::kSansBold : DejaVuFace::kSans, pointSize);
    if (!font) return false;
    SDL_Surface* s =
        TTF_RenderUTF8_Shaded(font, text, SDL_Color{255, 255, 255, 255}, SDL_Color{0, 0, 0, 255});
    if (!s) return false;
    // Shaded text is 8-bit: palette index 0 is the background, 255 full coverage.
    out->width = s->w;
    out->height = s->h;
    out->coverage.assign(static_cast<std::size_t>(s->w) * s->h, 0);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // Surface rows may be padded, so reading steps by pitch while writing steps by width.
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x)
            out->coverage[static_cast<std::size_t>(y) * s->w + x] = row[x];
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return true;
}

} // namespace port::image
