// Presentation of the primary surface: the visible part of the primary (the whole screen in
// an exclusive mode, the window's client area otherwise) is converted to RGB, streamed into
// an SDL texture scaled to the window at 4:3, and saved as PNG when VESKER_SCREENSHOT_DIR is
// set. Presentations are paced to the display's refresh: by vertical sync where the renderer
// offers it, otherwise (and headless) by waiting for the next refresh slot.
#include "port/ddraw/ddrawInternal.h"
#include "port/ddraw/framePacer.h"
#include "port/image/pngFile.h"
#include "port/rwl/rwl.h"
#include "port/win32/messageBox.h"
#include "port/win32/window.h"
#include "port/winmm/time.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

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
    bool vsync = false; // the renderer waits for the vertical blank itself
    FramePacer pacer;
    int pacedRate = 0; // the refresh rate the pacer was set for
    bool presentedInPass = false;
    PictureLayout layout{}; // where the last picture lay in the window
    int outputWidth = 0;    // the drawable size it was laid out for
    int outputHeight = 0;
    // Headless, with no screenshots to save, a presented frame is seen only when a caller
    // asks for it: its pixels are kept as they were and made RGB then.
    struct Kept {
        bool pending = false; // lastRgb is still to be made from these
        std::vector<std::uint8_t> pixels;
        int pitch = 0;
        DDPIXELFORMAT format{};
        PALETTEENTRY palette[256]{};
    } kept;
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

// Expands the n-bit channel under `mask` of 16-bit pixels to 8 bits, through a table of the
// channel's values made once per conversion instead of a search and a division per pixel.
class ChannelExpander {
public:
    explicit ChannelExpander(DWORD mask) : mask_(mask) {
        if (!mask) return;
        while (!((mask >> shift_) & 1)) ++shift_;
        const DWORD max = mask >> shift_;
        // A 16-bit pixel holds no channel value above 0xFFFF >> shift.
        const DWORD top = std::min<DWORD>(max, 0xFFFFu >> shift_);
        values_.resize(std::size_t(top) + 1);
        for (DWORD v = 0; v <= top; ++v) values_[v] = static_cast<std::uint8_t>(v * 255 / max);
    }
    std::uint8_t operator()(DWORD pixel) const {
        return mask_ ? values_[((pixel & 0xFFFFu) & mask_) >> shift_] : 0;
    }

private:
    DWORD mask_;
    int shift_ = 0;
    std::vector<std::uint8_t> values_;
};

// 16-bit pixels of one channel layout to another, value by value (the same figures as
// expanding each channel to 8 bits and packing it again); kept while the layouts stay.
struct Repacking {
    std::vector<std::uint16_t> table;
    bool same = false; // every value stays as it is
};
const Repacking& Repack16(DWORD rMask, DWORD gMask, DWORD bMask, DWORD toR, DWORD toG, DWORD toB) {
    static Repacking repacking;
    static DWORD key[6] = {};
    const DWORD wanted[6] = {rMask, gMask, bMask, toR, toG, toB};
    if (repacking.table.empty() || !std::equal(wanted, wanted + 6, key)) {
        const ChannelExpander r(rMask), g(gMask), b(bMask);
        DWORD packR[256], packG[256], packB[256];
        for (int c = 0; c < 256; ++c) {
            packR[c] = win32::PackChannel(static_cast<win32::BYTE>(c), toR);
            packG[c] = win32::PackChannel(static_cast<win32::BYTE>(c), toG);
            packB[c] = win32::PackChannel(static_cast<win32::BYTE>(c), toB);
        }
        repacking.table.resize(65536);
        repacking.same = true;
        for (DWORD v = 0; v < 65536; ++v) {
            const auto to = static_cast<std::uint16_t>(packR[r(v)] | packG[g(v)] | packB[b(v)]);
            repacking.table[v] = to;
            repacking.same = repacking.same && to == v;
        }
        std::copy(wanted, wanted + 6, key);
    }
    return repacking;
}

// 16-bit pixels of a channel layout as red, green and blue bytes (bits 0-7, 8-15 and
// 16-23), the figures ChannelExpander gives; kept while the layout stays.
const std::vector<std::uint32_t>& RgbOf16(DWORD rMask, DWORD gMask, DWORD bMask) {
    static std::vector<std::uint32_t> table;
    static DWORD key[3] = {};
    const DWORD wanted[3] = {rMask, gMask, bMask};
    if (table.empty() || !std::equal(wanted, wanted + 3, key)) {
        const ChannelExpander r(rMask), g(gMask), b(bMask);
        table.resize(65536);
        for (DWORD v = 0; v < 65536; ++v)
            table[v] = std::uint32_t(r(v)) | std::uint32_t(g(v)) << 8 | std::uint32_t(b(v)) << 16;
        std::copy(wanted, wanted + 3, key);
    }
    return table;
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

// w x h pixels of a surface's layout from `pixels` (rows `pitch` bytes apart) as RGB.
void ToRgb(const std::uint8_t* pixels, int pitch, const DDPIXELFORMAT& format,
           const PALETTEENTRY* pal, int w, int h, std::vector<std::uint8_t>* rgb) {
    rgb->resize(static_cast<std::size_t>(w) * h * 3);
    std::uint8_t* out = rgb->data();
    if (format.rgbBitCount == 8) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
            for (int x = 0; x < w; ++x) {
                const PALETTEENTRY& e = pal[row[x]];
                *out++ = e.peRed;
                *out++ = e.peGreen;
                *out++ = e.peBlue;
            }
        }
        return;
    }
    const std::uint32_t* rgbOf = RgbOf16(format.rBitMask, format.gBitMask, format.bBitMask).data();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = rgbOf[row[x * 2] | (row[x * 2 + 1] << 8)];
            out[0] = static_cast<std::uint8_t>(c);
            out[1] = static_cast<std::uint8_t>(c >> 8);
            out[2] = static_cast<std::uint8_t>(c >> 16);
            out += 3;
        }
    }
}

bool ScreenshotsWanted() {
    const char* dir = std::getenv("VESKER_SCREENSHOT_DIR");
    return dir && *dir;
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
        const Uint32 sync = config.framePacing ? SDL_RENDERER_PRESENTVSYNC : 0;
        p.renderer = SDL_CreateRenderer(window, -1, sync);
        if (!p.renderer) p.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | sync);
        if (!p.renderer) p.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!p.renderer) return;
        SDL_RendererInfo info{};
        p.vsync = SDL_GetRendererInfo(p.renderer, &info) == 0 &&
                  (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        p.pacedRate = 0;
        p.outputWidth = p.outputHeight = 0;
    }
    if (!p.texture || p.textureWidth != p.lastWidth || p.textureHeight != p.lastHeight) {
        DropTexture(p);
        p.texture = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_RGB24,
                                      SDL_TEXTUREACCESS_STREAMING, p.lastWidth, p.lastHeight);
        if (!p.texture) return;
        p.textureWidth = p.lastWidth;
        p.textureHeight = p.lastHeight;
        p.outputWidth = p.outputHeight = 0;
    }
    win32::HoldFullScreen(window);
    // Laid out again from the drawable's real size at every presentation, whatever size the
    // window was asked for (a window manager may not have honoured a full-screen request).
    // The logical size keeps the picture 4:3 and maps the mouse back to picture pixels.
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(p.renderer, &outW, &outH) != 0 || outW <= 0 || outH <= 0)
        SDL_GetWindowSize(window, &outW, &outH);
    if (outW != p.outputWidth || outH != p.outputHeight) {
        const int logicalHeight = std::max(1, p.lastWidth * 3 / 4);
        // Whole multiples only where one fits; a smaller drawable scales the picture down.
        const bool whole = config.integerScale && outW >= p.lastWidth && outH >= logicalHeight;
        SDL_RenderSetLogicalSize(p.renderer, 0, 0);
        SDL_RenderSetIntegerScale(p.renderer, whole ? SDL_TRUE : SDL_FALSE);
        SDL_RenderSetLogicalSize(p.renderer, p.lastWidth, logicalHeight);
        SDL_Rect view{};
        SDL_RenderGetViewport(p.renderer, &view);
        float scaleX = 1, scaleY = 1;
        SDL_RenderGetScale(p.renderer, &scaleX, &scaleY);
        p.layout = {
            static_cast<int>(view.x * scaleX + 0.5f), static_cast<int>(view.y * scaleY + 0.5f),
            static_cast<int>(view.w * scaleX + 0.5f), static_cast<int>(view.h * scaleY + 0.5f)};
        p.outputWidth = outW;
        p.outputHeight = outH;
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
    // The columns of the output that land on the target, and the source column of each.
    const long long left = static_cast<long long>(origin.x) + x;
    const int dxBegin = static_cast<int>(std::clamp<long long>(-left, 0, outWidth));
    const int dxEnd = static_cast<int>(std::clamp<long long>(out.width - left, dxBegin, outWidth));
    std::vector<int> column(static_cast<std::size_t>(outWidth));
    for (int dx = 0; dx < outWidth; ++dx)
        column[static_cast<std::size_t>(dx)] =
            static_cast<int>(static_cast<long long>(dx) * width / outWidth);
    // 16-bit output: source values straight to output values.
    const Repacking* repack = nullptr;
    DWORD packR[256], packG[256], packB[256];
    if (bytes == 2) {
        if (depth == 16) {
            repack = &Repack16(rMask, gMask, 0x1F, out.redMask, out.greenMask, out.blueMask);
        } else {
            for (int c = 0; c < 256; ++c) {
                packR[c] = win32::PackChannel(static_cast<win32::BYTE>(c), out.redMask);
                packG[c] = win32::PackChannel(static_cast<win32::BYTE>(c), out.greenMask);
                packB[c] = win32::PackChannel(static_cast<win32::BYTE>(c), out.blueMask);
            }
        }
    }
    const ChannelExpander red(rMask), green(gMask), blue(0x1F);
    for (int dy = 0; dy < outHeight; ++dy) {
        const long long ty = static_cast<long long>(origin.y) + y + dy;
        if (ty < 0 || ty >= out.height) continue;
        const std::uint8_t* row =
            src +
            static_cast<std::ptrdiff_t>(static_cast<long long>(dy) * height / outHeight) * pitch;
        std::uint8_t* line = out.pixels + static_cast<std::size_t>(ty) * out.pitch;
        if (repack && repack->same && width == outWidth) {
            // Same layout, same size: the row as it is.
            std::memcpy(line + static_cast<std::size_t>(left + dxBegin) * 2, row + dxBegin * 2,
                        static_cast<std::size_t>(dxEnd - dxBegin) * 2);
            continue;
        }
        for (int dx = dxBegin; dx < dxEnd; ++dx) {
            const std::size_t tx = static_cast<std::size_t>(left + dx);
            const int sx = column[static_cast<std::size_t>(dx)];
            if (bytes == 2) {
                std::uint16_t v;
                if (repack) {
                    v = repack->table[row[sx * 2] | (row[sx * 2 + 1] << 8)];
                } else {
                    const std::uint8_t index = row[sx];
                    const std::uint8_t r = palette ? palette[index].red : index;
                    const std::uint8_t g = palette ? palette[index].green : index;
                    const std::uint8_t b = palette ? palette[index].blue : index;
                    v = static_cast<std::uint16_t>(packR[r] | packG[g] | packB[b]);
                }
                line[tx * 2] = static_cast<std::uint8_t>(v & 0xFF);
                line[tx * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            } else if (depth == 8) {
                line[tx] = row[sx];
            } else {
                const DWORD v = row[sx * 2] | (static_cast<DWORD>(row[sx * 2 + 1]) << 8);
                line[tx] = static_cast<std::uint8_t>(win32::NearestPaletteEntry(
                    screenPalette, 256, win32::RGB(red(v), green(v), blue(v))));
            }
        }
    }
    if (!target) PresentPrimary();
}

bool PacingOn(const DriverConfig& config) {
    // A stepped or test clock runs as fast as it can: tests keep their speed.
    return config.framePacing && winmm::SteppedFrameMs() == 0 && !winmm::UsingTestClock();
}

int DisplayRefreshRate(SDL_Window* window) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 60;
    const int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

// Waits for the next refresh slot. With vertical sync the renderer waits itself; the slots
// then only catch a renderer that claims it and does not wait.
void WaitForSlot(Presenter& p, const DriverConfig& config, SDL_Window* window) {
    p.presentedInPass = true;
    if (!PacingOn(config)) {
        p.pacer.Reset();
        return;
    }
    const bool vsync = p.vsync && p.renderer && !win32::IsHeadless();
    const int rate = DisplayRefreshRate(window) * (vsync ? 8 : 7) / 7;
    if (rate != p.pacedRate) {
        p.pacer.SetRefreshRate(rate);
        p.pacedRate = rate;
    }
    std::this_thread::sleep_until(p.pacer.Schedule(FramePacer::Clock::now()));
}

} // namespace

void PresentPrimary() {
    Driver& d = GetDriver();
    if (!d.primary) return;
    const SurfaceState& s = *d.primary->state;
    d.primaryChanged = false;
    Presenter& p = GetPresenter();
    WaitForSlot(p, d.config, win32::GetSdlWindow(d.window));
    const RECT r = VisibleRect(d, s);
    p.lastWidth = r.right - r.left;
    p.lastHeight = r.bottom - r.top;
    ++p.presented;
    const int bytes = s.format.rgbBitCount == 8 ? 1 : 2;
    const std::uint8_t* first =
        s.pixels.data() + static_cast<std::ptrdiff_t>(r.top) * s.pitch + r.left * bytes;
    const PALETTEENTRY* palette = s.palette ? s.palette->entries : win32::SystemPalette();
    const bool headless = win32::IsHeadless();
    if (headless && !ScreenshotsWanted()) {
        Presenter::Kept& k = p.kept;
        k.pending = true;
        k.pitch = p.lastWidth * bytes;
        k.format = s.format;
        if (bytes == 1) std::copy(palette, palette + 256, k.palette);
        k.pixels.resize(static_cast<std::size_t>(k.pitch) * p.lastHeight);
        for (int y = 0; y < p.lastHeight; ++y)
            std::memcpy(k.pixels.data() + static_cast<std::size_t>(y) * k.pitch,
                        first + static_cast<std::ptrdiff_t>(y) * s.pitch,
                        static_cast<std::size_t>(k.pitch));
        return;
    }
    p.kept.pending = false;
    ToRgb(first, s.pitch, s.format, palette, p.lastWidth, p.lastHeight, &p.lastRgb);
    SaveScreenshot(p);
    if (!headless) ShowInWindow(p, d.config, win32::GetSdlWindow(d.window));
}

void PresentRgbPicture(const std::uint8_t* rgb, int width, int height, win32::HWND window) {
    if (!rgb || width <= 0 || height <= 0) return;
    Driver& d = GetDriver();
    Presenter& p = GetPresenter();
    SDL_Window* shown = win32::GetSdlWindow(window ? window : d.window);
    WaitForSlot(p, d.config, shown);
    p.kept.pending = false;
    p.lastRgb.assign(rgb, rgb + static_cast<std::size_t>(width) * height * 3);
    p.lastWidth = width;
    p.lastHeight = height;
    ++p.presented;
    SaveScreenshot(p);
    if (!win32::IsHeadless()) ShowInWindow(p, d.config, shown);
}

bool WindowDrawTarget(HWND window, win32::DcTarget* target) {
    Driver& d = GetDriver();
    if (!target || !d.primary || d.primary->state->lost) return false;
    SurfaceState& s = *d.primary->state;
    RECT r{0, 0, s.width, s.height};
    if (!d.exclusiveMode) {
        RECT client{};
        win32::POINT origin{0, 0};
        if (!window || !win32::GetClientRect(window, &client) ||
            !win32::ClientToScreen(window, &origin))
            return false;
        r = {std::max<LONG>(origin.x, 0), std::max<LONG>(origin.y, 0),
             std::min<LONG>(origin.x + client.right, s.width),
             std::min<LONG>(origin.y + client.bottom, s.height)};
        if (r.left >= r.right || r.top >= r.bottom) return false;
    }
    const int bytes = s.format.rgbBitCount == 8 ? 1 : 2;
    *target = win32::DcTarget{};
    target->pixels =
        s.pixels.data() + static_cast<std::ptrdiff_t>(r.top) * s.pitch + r.left * bytes;
    target->width = r.right - r.left;
    target->height = r.bottom - r.top;
    target->pitch = s.pitch;
    target->bitsPerPixel = static_cast<int>(s.format.rgbBitCount);
    target->redMask = s.format.rBitMask;
    target->greenMask = s.format.gBitMask;
    target->blueMask = s.format.bBitMask;
    target->palette = s.palette ? s.palette->entries : win32::SystemPalette();
    d.primaryChanged = true;
    return true;
}

void EndFramePass() {
    Driver& d = GetDriver();
    Presenter& p = GetPresenter();
    if (d.primary && d.primaryChanged)
        PresentPrimary();
    else if (!p.presentedInPass)
        // Nothing new to show: the pass still takes its refresh slot, so that a loop that
        // waits for input does not spin.
        WaitForSlot(p, d.config, win32::GetSdlWindow(d.window));
    p.presentedInPass = false;
}

PictureLayout LastWindowLayout(int* drawableWidth, int* drawableHeight) {
    const Presenter& p = GetPresenter();
    if (drawableWidth) *drawableWidth = p.outputWidth;
    if (drawableHeight) *drawableHeight = p.outputHeight;
    return p.layout;
}

bool PresentsWithVsync() {
    return GetPresenter().vsync;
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
    Presenter& p = GetPresenter();
    if (p.presented == 0) return false;
    if (p.kept.pending) {
        ToRgb(p.kept.pixels.data(), p.kept.pitch, p.kept.format, p.kept.palette, p.lastWidth,
              p.lastHeight, &p.lastRgb);
        p.kept.pending = false;
    }
    if (rgb) *rgb = p.lastRgb;
    if (width) *width = p.lastWidth;
    if (height) *height = p.lastHeight;
    return true;
}

} // namespace port::ddraw
