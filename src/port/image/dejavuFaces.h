// The DejaVu TrueType faces that every drawn text of the port uses (window text and the
// generated pictures): opened once per face and size through SDL_ttf, kept for the run.
#pragma once

// SDL_ttf's font type, declared as its header does, so that users need not include it.
typedef struct _TTF_Font TTF_Font;

namespace port::image {

enum class DejaVuFace { kSans, kSansBold, kMono, kMonoBold };

// The face at a point size; null when SDL_ttf or the face's file is not there. The font is
// owned by the cache (closed at the program's end): callers never close it.
TTF_Font* OpenDejaVuFace(DejaVuFace face, int points);

} // namespace port::image
