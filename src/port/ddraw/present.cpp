// Presentation of the primary surface: the visible part of the primary (the whole screen in
// an exclusive mode, the window's client area otherwise) is converted to RGB, streamed into
// an SDL texture scaled to the window at 4:3, and saved as PNG when VESKER_SCREENSHOT_DIR is
// set.
#include "port/ddraw/ddrawInternal.h"
#include "port/image/pngFile.h"
#include "port/rwl/rwl.h"
#include "port/win32/gdiInternal.h"
#include "port/win32/messageBox.h"
#include "port/win32/sdlWindow.h"
#include "port/win32/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace port::ddraw {
namespace {

struct Presenter {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    int presented = 0;
    std::vector<std::uint8_t> lastRgb;
    int lastWidth = 0;
    int lastHeight = 0;
};

Presenter& GetPresenter() {
    // Never destroyed, like the driver whose primary surface it shows.
    static Presenter* presenter = new Presenter();
    return *presenter;
}

void DropTexture(Presenter& p) {
    if (p.texture) SDL_DestroyTexture(p.texture);
    p.texture = nullptr;
    p.textureWidth = p.textureHeight = 0;
}

// Expands an n-bit channel value to 8 bits.
std::uint8_t Expand(DWORD pixel, DWORD mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    DWORD max = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

RECT VisibleRect(const Driver& d, const SurfaceState& s) {
    RECT whole{0, 0, s.width, s.height};
    if (d.exclusiveMode) return whole;
    RECT r{};
    win32::POINT origin{0, 0};
    if (d.window && win32::GetClientRect(d.window, &r) &&
        win32::ClientToScreen(d.window, &origin)) {
        r.left += origin.x;
        r.right += origin.x;
        r.top += origin.y;
        r.bottom += origin.y;
    } else {
        r = d.lastCopyRect;
    }
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, s.width);
    r.bottom = std::min<LONG>(r.bottom, s.height);
    if (r.left >= r.right || r.top >= r.bottom) return whole;
    return r;
}

void ToRgb(const SurfaceState& s, const RECT& r, std::vector<std::uint8_t>* rgb) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    rgb->resize(static_cast<std::size_t>(w) * h * 3);
    const PALETTEENTRY* pal = s.palette ? s.palette->entries : win32::SystemPalette();
    std::uint8_t* out = rgb->data();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = s.pixels.data() + (r.top + y) * s.pitch;
        for (int x = 0; x < w; ++x) {
            if (s.format.rgbBitCount == 8) {
                const PALETTEENTRY& e = pal[row[r.left + x]];
                *out++ = e.peRed;
                *out++ = e.peGreen;
                *out++ = e.peBlue;
            } else {
                DWORD v = static_cast<DWORD>(row[(r.left + x) * 2]) |
                          (static_cast<DWORD>(row[(r.left + x) * 2 + 1]) << 8);
                *out++ = Expand(v, s.format.rBitMask);
                *out++ = Expand(v, s.format.gBitMask);
                *out++ = Expand(v, s.format.bBitMask);
            }
        }
    }
}

void SaveScreenshot(const Presenter& p) {
    const char* dir = std::getenv("VESKER_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    char name[32];
    std::snprintf(name, sizeof name, "frame%05d.png", p.presented);
    image::RgbImage img{p.lastWidth, p.lastHeight, p.lastRgb};
    std::string error;
    if (!image::WritePng(std::string(dir) + "/" + name, img, &error))
        std::fprintf(stderr, "screenshot: %s\n", error.c_str());
}

void ShowInWindow(Presenter& p, const DriverConfig& config, SDL_Window* window) {
    if (window != p.window) {
        DropTexture(p);
        if (p.renderer) SDL_DestroyRenderer(p.renderer);
        p.renderer = nullptr;
        p.window = window;
    }
    if (!window) return;
    if (!p.renderer) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, config.linearFilter ? "linear" : "nearest");
        p.renderer = SDL_CreateRenderer(window, -1, 0);
        if (!p.renderer) p.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!p.renderer) return;
    }
    if (!p.texture || p.textureWidth != p.lastWidth || p.textureHeight != p.lastHeight) {
        DropTexture(p);
        p.texture = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_RGB24,
                                      SDL_TEXTUREACCESS_STREAMING, p.lastWidth, p.lastHeight);
        if (!p.texture) return;
        p.textureWidth = p.lastWidth;
        p.textureHeight = p.lastHeight;
        // The picture keeps 4:3 whatever the window's shape.
        int logicalHeight = p.lastWidth * 3 / 4;
        SDL_RenderSetLogicalSize(p.renderer, p.lastWidth, logicalHeight > 0 ? logicalHeight : 1);
        SDL_RenderSetIntegerScale(p.renderer, config.integerScale ? SDL_TRUE : SDL_FALSE);
    }
    SDL_UpdateTexture(p.texture, nullptr, p.lastRgb.data(), p.lastWidth * 3);
    SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
    SDL_RenderClear(p.renderer);
    SDL_RenderCopy(p.renderer, p.texture, nullptr, nullptr);
    SDL_RenderPresent(p.renderer);
}

// The 3D library shows a camera image on a device context: on a window's, the picture goes
// into the window's part of the primary surface, scaled to the output size, and is
// presented; on a surface's (a memory context), it goes into that surface, which its owner
// presents later with whatever it draws over the picture.
void ShowCameraImage(void* deviceContext, const void* pixels, int pitch, int depth,
                     const rwl::RwlPaletteEntry* palette, int x, int y, int width, int height,
                     int outWidth, int outHeight) {
    Driver& d = GetDriver();
    if (!pixels || width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0 ||
        (depth != 8 && depth != 16))
        return;
    const auto dc = static_cast<win32::HDC>(deviceContext);
    const win32::DcTarget* target = win32::TargetOfDC(dc);
    win32::DcTarget out;
    win32::POINT origin{0, 0};
    if (target) {
        out = *target;
    } else {
        if (!d.primary) return;
        SurfaceState& s = *d.primary->state;
        if (s.lost) return;
        HWND window = win32::WindowOfDC(dc);
        if (!d.exclusiveMode && window) win32::ClientToScreen(window, &origin);
        out.pixels = s.pixels.data();
        out.width = s.width;
        out.height = s.height;
        out.pitch = s.pitch;
        out.bitsPerPixel = static_cast<int>(s.format.rgbBitCount);
        out.redMask = s.format.rBitMask;
        out.greenMask = s.format.gBitMask;
        out.blueMask = s.format.bBitMask;
        out.palette = s.palette ? s.palette->entries : win32::SystemPalette();
    }
    if (!out.pixels || (out.bitsPerPixel != 8 && out.bitsPerPixel != 16)) return;
    const bool green6 = rwl::GetDeviceGreenBits() == 6;
    const DWORD rMask = green6 ? 0xF800 : 0x7C00, gMask = green6 ? 0x7E0 : 0x3E0;
    const PALETTEENTRY* screenPalette = out.palette ? out.palette : win32::SystemPalette();
    const auto* src = static_cast<const std::uint8_t*>(pixels);
    const int bytes = out.bitsPerPixel / 8;
    for (int dy = 0; dy < outHeight; ++dy) {
        const int ty = origin.y + y + dy;
        if (ty < 0 || ty >= out.height) continue;
        const std::uint8_t* row =
            src + static_cast<std::ptrdiff_t>(dy * height / outHeight) * pitch;
        std::uint8_t* line = out.pixels + static_cast<std::size_t>(ty) * out.pitch;
        for (int dx = 0; dx < outWidth; ++dx) {
            const int tx = origin.x + x + dx;
            if (tx < 0 || tx >= out.width) continue;
            const int sx = dx * width / outWidth;
            std::uint8_t r, g, b;
            if (depth == 8) {
                const std::uint8_t index = row[sx];
                if (bytes == 1) {
                    line[tx] = index;
                    continue;
                }
                r = palette ? palette[index].red : index;
                g = palette ? palette[index].green : index;
                b = palette ? palette[index].blue : index;
            } else {
                const DWORD v = row[sx * 2] | (static_cast<DWORD>(row[sx * 2 + 1]) << 8);
                r = Expand(v, rMask);
                g = Expand(v, gMask);
                b = Expand(v, 0x1F);
            }
            if (bytes == 1) {
                line[tx] = static_cast<std::uint8_t>(
                    win32::NearestPaletteEntry(screenPalette, 256, win32::RGB(r, g, b)));
            } else {
                const auto v = static_cast<std::uint16_t>(win32::PackChannel(r, out.redMask) |
                                                          win32::PackChannel(g, out.greenMask) |
                                                          win32::PackChannel(b, out.blueMask));
                line[tx * 2] = static_cast<std::uint8_t>(v & 0xFF);
                line[tx * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        }
    }
    if (!target) PresentPrimary();
}

} // namespace

void PresentPrimary() {
    Driver& d = GetDriver();
    if (!d.primary) return;
    const SurfaceState& s = *d.primary->state;
    d.primaryChanged = false;
    Presenter& p = GetPresenter();
    RECT r = VisibleRect(d, s);
    ToRgb(s, r, &p.lastRgb);
    p.lastWidth = r.right - r.left;
    p.lastHeight = r.bottom - r.top;
    ++p.presented;
    SaveScreenshot(p);
    if (!win32::IsHeadless()) ShowInWindow(p, d.config, win32::GetSdlWindow(d.window));
}

void PresentRgbPicture(const std::uint8_t* rgb, int width, int height, win32::HWND window) {
    if (!rgb || width <= 0 || height <= 0) return;
    Driver& d = GetDriver();
    Presenter& p = GetPresenter();
    p.lastRgb.assign(rgb, rgb + static_cast<std::size_t>(width) * height * 3);
    p.lastWidth = width;
    p.lastHeight = height;
    ++p.presented;
    SaveScreenshot(p);
    if (!win32::IsHeadless())
        ShowInWindow(p, d.config, win32::GetSdlWindow(window ? window : d.window));
}

void InstallCameraImageHook() {
    rwl::SetShowImageHook(&ShowCameraImage);
}

void ReleasePresenter() {
    Presenter& p = GetPresenter();
    DropTexture(p);
    if (p.renderer) SDL_DestroyRenderer(p.renderer);
    p.renderer = nullptr;
    p.window = nullptr;
}

int PresentCount() {
    return GetPresenter().presented;
}

bool GetLastPresented(std::vector<std::uint8_t>* rgb, int* width, int* height) {
    const Presenter& p = GetPresenter();
    if (p.presented == 0) return false;
    if (rgb) *rgb = p.lastRgb;
    if (width) *width = p.lastWidth;
    if (height) *height = p.lastHeight;
    return true;
}

} // namespace port::ddraw
