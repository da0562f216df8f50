// Library session, device queries and controls, palette, colour conversion, search paths.
#include "port/ddraw/ddraw.h"
#include "port/rwl/objects.h"
#include "port/win32/file.h"
#include "port/win32/gdi.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace port::rwl {

namespace {

// Runs once, on the first TheSession() call, so environment variables changed after that have no
// effect.
Session MakeSession() {
    Session s;
    if (const char* depth = std::getenv("VESKER_RWL_DEPTH")) {
        // Anything but 8, unparsable text included, means 16. Fixing the format makes
        // RefreshFormat return early, so the display's mode no longer counts until
        // FollowDisplayFormat.
        s.depth = std::atoi(depth) == 8 ? 8 : 16;
        s.formatFixed = true;
    }
    if (const char* accel = std::getenv("VESKER_RWL_ACCELERATOR"))
        s.accelerator = std::atoi(accel) != 0;
    const char* name = std::getenv("VESKER_RWL_DEVICE");
    std::snprintf(s.device.name, sizeof s.device.name, "%s", name ? name : "Software");
    // Start from a 3-3-2 ramp so that 8-bit output is defined before the game sets colours.
    for (int i = 0; i < 256; ++i)
        s.palette[std::size_t(i)] = {std::uint8_t(((i >> 5) & 7) * 255 / 7),
                                     std::uint8_t(((i >> 2) & 7) * 255 / 7),
                                     std::uint8_t((i & 3) * 255 / 3), 0};
    return s;
}

// Cache of nearest palette indices, valid while its stamp equals the session's paletteStamp;
// NearestIndex rebuilds it on demand.
struct InverseMap {
    std::uint32_t stamp = 0;
    std::vector<std::uint8_t> table; // 32768 entries, 5-5-5 -> index
};
InverseMap gInverse;

// One 256 x 256 table per blend level, each filled when first asked for. Slot 0 stays empty
// because BlendTable clamps levels to 1..7.
struct BlendTables {
    std::uint32_t stamp = 0;
    std::array<std::vector<std::uint8_t>, 8> levels;
};
BlendTables gBlend;

// Invalidates what was derived from the palette, the format or the depth cue colour. It only moves
// the stamp: each cache compares its own copy at its next use and rebuilds then, so several
// changes in a row cost one rebuild.
void Touch() {
    ++TheSession().paletteStamp;
}

// Linear search by squared distance, weighted 3:4:2 so that green differences count most and blue
// least. The largest distance, 9 * 255 * 255 = 585225, stays well below the starting value. The
// strict comparison makes the lowest index win among equal entries.
int NearestSearch(const std::array<RwlPaletteEntry, 256>& palette, int r, int g, int b) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        int dr = palette[std::size_t(i)].red - r, dg = palette[std::size_t(i)].green - g,
            db = palette[std::size_t(i)].blue - b;
        int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

} // namespace

Session& TheSession() {
    static Session session = MakeSession();
    return session;
}

void SetLastError(const std::string& text) {
    TheSession().lastError = text;
}
const char* RwlGetLastError() {
    return TheSession().lastError.c_str();
}

void SetDeviceFormat(int depth, int greenBits) {
    Session& s = TheSession();
    s.depth = depth == 8 ? 8 : 16;
    s.greenBits = greenBits == 5 ? 5 : 6;
    s.formatFixed = true;
    Touch();
}

// The flag has to be cleared first, since RefreshFormat does nothing while the format is fixed.
void FollowDisplayFormat() {
    TheSession().formatFixed = false;
    RefreshFormat();
}

// Display depths above 8 bits, 24 and 32 included, all map to 16-bit output. The stamp moves only
// on a real change, so calling this often does not throw the caches away.
void RefreshFormat() {
    Session& s = TheSession();
    if (s.formatFixed) return;
    int depth = ddraw::CurrentDisplayMode().bitsPerPixel <= 8 ? 8 : 16;
    int greenBits = ddraw::GetDriverConfig().rgb555 ? 5 : 6;
    if (depth != s.depth || greenBits != s.greenBits) {
        s.depth = depth;
        s.greenBits = greenBits;
        Touch();
    }
}
int GetDeviceDepth() {
    return TheSession().depth;
}
int GetDeviceGreenBits() {
    return TheSession().greenBits;
}
void SetAcceleratorReported(bool reported) {
    TheSession().accelerator = reported;
}
void SetDeviceName(const char* name) {
    std::snprintf(TheSession().device.name, sizeof TheSession().device.name, "%s",
                  name ? name : "");
}
void SetShowImageHook(ShowImageHook hook) {
    TheSession().showImage = hook;
}

// Packs by dropping low bits. For (255, 128, 0), 565 gives 31 << 11 | 32 << 5 = 0xFC00 and 555
// gives 31 << 10 | 16 << 5 = 0x7E00. Components must be within 0..255 at 16 bits, where nothing
// clamps them and an excess would spill into the neighbouring field; the 8-bit path clamps.
std::uint16_t DevicePixel(int red, int green, int blue) {
    const Session& s = TheSession();
    if (s.depth == 8) return NearestIndex(red, green, blue);
    if (s.greenBits == 5)
        return std::uint16_t(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
    return std::uint16_t(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

// Answers from a table with 5 bits per channel, so colours sharing their top five bits get the
// same index. The result is nearest to that cell's representative colour, which can differ from
// the best match for the exact input.
std::uint8_t NearestIndex(int red, int green, int blue) {
    const Session& s = TheSession();
    // The emptiness test covers the first use, when both stamps may still be 0.
    if (gInverse.stamp != s.paletteStamp || gInverse.table.empty()) {
        gInverse.table.resize(32768);
        for (int i = 0; i < 32768; ++i) {
            // Widens each 5-bit value to 8 bits by repeating its top bits, so that the range ends
            // stay exact: 0 gives 0, 16 gives 132 and 31 gives 255.
            int r = (i >> 10) & 31, g = (i >> 5) & 31, b = i & 31;
            gInverse.table[std::size_t(i)] = std::uint8_t(NearestSearch(
                s.palette, (r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2)));
        }
        gInverse.stamp = s.paletteStamp;
    }
    // Must precede the shifts, or an out-of-range component would index outside the table.
    red = std::clamp(red, 0, 255), green = std::clamp(green, 0, 255),
    blue = std::clamp(blue, 0, 255);
    return gInverse.table[std::size_t(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3))];
}

// Returns a table indexed by source * 256 + destination, with level eighths of the source colour.
// At level 2, reds of 200 and 40 mix to (400 + 240) / 8 = 80 before the palette lookup. Fetch the
// pointer again after a palette change, because the next call clears outdated tables.
const std::uint8_t* BlendTable(int level) {
    const Session& s = TheSession();
    if (gBlend.stamp != s.paletteStamp) {
        for (auto& t : gBlend.levels) t.clear();
        gBlend.stamp = s.paletteStamp;
    }
    // Levels outside 1..7 are pulled in, so a pure source or pure destination cannot be had from
    // here.
    level = std::clamp(level, 1, 7);
    std::vector<std::uint8_t>& table = gBlend.levels[std::size_t(level)];
    if (table.empty()) {
        table.resize(65536);
        for (int src = 0; src < 256; ++src)
            for (int dst = 0; dst < 256; ++dst) {
                const RwlPaletteEntry& a = s.palette[std::size_t(src)];
                const RwlPaletteEntry& b = s.palette[std::size_t(dst)];
                table[std::size_t(src * 256 + dst)] =
                    NearestIndex((a.red * level + b.red * (8 - level)) / 8,
                                 (a.green * level + b.green * (8 - level)) / 8,
                                 (a.blue * level + b.blue * (8 - level)) / 8);
            }
    }
    return table.data();
}

// --- session

int RwlOpenLibrary(const char* /*driver*/, int /*option*/) {
    RefreshFormat();
    TheSession().open = true;
    return 1;
}

// Palette, format and device settings survive closing. Search paths do not and must be added
// again; the current pointer is dropped without destroying its object.
void RwlCloseLibrary() {
    Session& s = TheSession();
    s.open = false;
    s.current = nullptr;
    s.searchPaths.clear();
}

int RwlIsLibraryOpen() {
    return TheSession().open ? 1 : 0;
}

int RwlSetOpenOption(int option) {
    TheSession().openOption = option;
    return 1;
}

int RwlGetSessionMode() {
    return TheSession().sessionMode;
}
// Hands back the previous mode so that a caller can restore it.
int RwlSetSessionMode(int mode) {
    int old = TheSession().sessionMode;
    TheSession().sessionMode = mode;
    return old;
}
int RwlFinishStartUp() {
    return 1;
}
int RwlBeginShutDown() {
    return 1;
}

// Answers 1 when the item was written, and 0 with the output untouched for a null slot, a size
// below 4 or an unknown item.
int RwlGetDeviceInfo(int item, void* out, int size) {
    Session& s = TheSession();
    if (!out || size < 4) return 0;
    RefreshFormat();
    std::int32_t value;
    switch (item) {
    case kRwlInfoDepth:
        value = s.depth;
        break;
    case kRwlInfoPalette: {
        // A GDI palette of the device's 256 entries, remade when they change.
        static win32::HPALETTE gdiPalette = nullptr;
        static std::uint32_t gdiStamp = 0;
        // Any stamp change replaces the palette and deletes the old one, so a handle from an
        // earlier query may be dead; ask again instead of keeping it.
        if (!gdiPalette || gdiStamp != s.paletteStamp) {
            if (gdiPalette) win32::DeleteObject(gdiPalette);
            win32::LOGPALETTE logical{};
            // GDI expects this version number in a logical palette.
            logical.palVersion = 0x300;
            logical.palNumEntries = 256;
            for (int i = 0; i < 256; ++i)
                logical.palPalEntry[i] = {s.palette[std::size_t(i)].red,
                                          s.palette[std::size_t(i)].green,
                                          s.palette[std::size_t(i)].blue, 0};
            gdiPalette = win32::CreatePalette(&logical);
            gdiStamp = s.paletteStamp;
        }
        // A failed creation leaves the handle null, so the next query tries again.
        if (!gdiPalette) return 0;
        std::memcpy(out, &gdiPalette, sizeof gdiPalette);
        return 1;
    }
    case kRwlInfoDevice: {
        // Refreshed at each query, in the session's own record: a pointer handed out earlier sees
        // the new flags too.
        s.device.flags = s.accelerator ? kRwlDevice3DAccelerator : 0;
        const RwlDeviceRecord* record = &s.device;
        std::memcpy(out, &record, sizeof record);
        return 1;
    }
    case kRwlInfoNoAuxValue:
        value = 0;
        break;
    default:
        return 0; // no palette range and nothing else to report
    }
    std::memcpy(out, &value, 4);
    return 1;
}

// A known code answers 1 even if its pointer is null and nothing was stored; codes without a case,
// such as the dither control, answer 0.
int RwlDeviceControl(int code, int value, void* pointer, int size) {
    Session& s = TheSession();
    switch (code) {
    case kRwlControlOutputSize:
        if (pointer && size >= 12) {
            auto* record = static_cast<RwlOutputSize*>(pointer);
            if (record->camera) {
                record->camera->outputWidth = record->width;
                record->camera->outputHeight = record->height;
            }
        }
        return 1;
    case kRwlControlDepthCue:
        if (pointer) std::memcpy(&s.depthCue, pointer, sizeof s.depthCue);
        // One non-finite distance or density resets the whole record to kind 0, which is neither
        // linear nor exponential.
        if (!std::isfinite(s.depthCue.nearDistance) || !std::isfinite(s.depthCue.farDistance) ||
            !std::isfinite(s.depthCue.density))
            s.depthCue = {0, 0, 0, 0};
        return 1;
    case kRwlControlDepthCueColour:
        if (pointer) std::memcpy(s.depthCueColour, pointer, sizeof s.depthCueColour);
        // Here only the bad components become 0; the others keep their values.
        for (float& c : s.depthCueColour)
            if (!std::isfinite(c)) c = 0.0f;
        Touch(); // shading tables mix this colour in
        return 1;
    case kRwlControlDepthCueOn:
        s.depthCueOn = value != 0;
        return 1;
    case kRwlControlResolution:
        s.resolution = value;
        return 1;
    case kRwlControlOutput:
        s.output = value;
        return 1;
    case kRwlControlDeviceLevel:
        if (pointer) std::memcpy(&s.deviceLevel, pointer, sizeof s.deviceLevel);
        return 1;
    default:
        return 0;
    }
}

// --- palette

int RwlSetPaletteEntries(int first, int count, const RwlPaletteEntry* entries) {
    // Comparing count with 256 - first avoids overflow in first + count. From 250, a count of 6
    // passes and 7 fails; first = 256 passes only with count 0.
    if (!entries || first < 0 || count < 0 || first > 256 || count > 256 - first) return 0;
    std::copy(entries, entries + count, TheSession().palette.begin() + first);
    Touch();
    return 1;
}

int RwlGetPaletteEntries(int first, int count, RwlPaletteEntry* entries) {
    if (!entries || first < 0 || count < 0 || first > 256 || count > 256 - first) return 0;
    std::copy(TheSession().palette.begin() + first, TheSession().palette.begin() + first + count,
              entries);
    return 1;
}

// --- search paths and file lookup

int RwlAddSearchPath(const char* directory, int mode) {
    if (!directory) return 0;
    Session& s = TheSession();
    // Any mode other than replace appends. The order of adding is the order of searching.
    if (mode == kRwlSearchReplace) s.searchPaths.clear();
    s.searchPaths.emplace_back(directory);
    return 1;
}

// Tries the name as given, then each search path in order, and returns the first hit in resolved
// form. A directly reachable file therefore hides one of the same name in a search path. Empty
// means not found.
std::string FindFile(const std::string& name) {
    if (name.empty()) return {};
    auto existing = [](const std::string& path) {
        std::string resolved = win32::ResolvePath(path.c_str());
        return win32::FileExists(resolved.c_str()) ? resolved : std::string();
    };
    if (std::string direct = existing(name); !direct.empty()) return direct;
    for (const std::string& dir : TheSession().searchPaths)
        if (std::string found = existing(dir + "/" + name); !found.empty()) return found;
    return {};
}

} // namespace port::rwl
