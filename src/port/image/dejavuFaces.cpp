/*
 * Opens DejaVu fonts through SDL_ttf and keeps them in one process-wide cache, keyed by face and
 * point size. The first request with a valid size starts SDL_ttf, and later ones reuse that
 * outcome. The lock covers the lookup and opening, not what callers then do with the shared font.
 */
#include "port/image/dejavuFaces.h"

#include <SDL_ttf.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace port::image {
namespace {

const char* const kFontDir = "/usr/share/fonts/truetype/dejavu/";

const char* FaceFile(DejaVuFace face) {
    switch (face) {
    case DejaVuFace::kSansBold:
        return "DejaVuSans-Bold.ttf";
    case DejaVuFace::kMono:
        return "DejaVuSansMono.ttf";
    case DejaVuFace::kMonoBold:
        return "DejaVuSansMono-Bold.ttf";
    case DejaVuFace::kSans:
    default:
        return "DejaVuSans.ttf";
    }
}

struct FaceCache {
    std::mutex lock;
    bool initTried = false;
    bool ready = false;
    std::map<std::pair<int, int>, TTF_Font*> fonts; // (face, points); a failed open stays null
    // Fonts must be closed before SDL_ttf shuts down.
    ~FaceCache() {
        for (auto& entry : fonts)
            if (entry.second) TTF_CloseFont(entry.second);
        if (ready) TTF_Quit();
    }
};

FaceCache& Cache() {
    static FaceCache cache;
    return cache;
}

} // namespace

TTF_Font* OpenDejaVuFace(DejaVuFace face, int points) {
    if (points <= 0) return nullptr;
    FaceCache& c = Cache();
    std::lock_guard<std::mutex> hold(c.lock);
    if (!c.initTried) {
        // Set before the attempt, so a failed start is not retried.
        c.initTried = true;
        c.ready = TTF_WasInit() || TTF_Init() == 0;
    }
    if (!c.ready) return nullptr;
    const auto key = std::make_pair(static_cast<int>(face), points);
    auto it = c.fonts.find(key);
    // May return a stored null: a font that failed to open is not looked for again.
    if (it != c.fonts.end()) return it->second;
    TTF_Font* font = TTF_OpenFont((std::string(kFontDir) + FaceFile(face)).c_str(), points);
    c.fonts[key] = font;
    return font;
}

} // namespace port::image
