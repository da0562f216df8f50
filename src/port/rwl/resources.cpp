// Rasters, textures (shared by name, masks, animation frames) and materials.
#include "port/rwl/objects.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>

namespace port::rwl {

namespace {

// Makes and shares the pixel resources that drawing uses: rasters in the device format, textures
// of palette indexes, and materials. All three are reference counted, with the Assign and Release
// functions moving the counts. A read texture is converted to a palette, resampled to powers of
// two and listed in the session under its file name, so a later read returns the same object. For
// drawing, TextureShadeTable turns its palette into device pixels per shade and fog level, and
// TextureShadedTexels may keep a whole frame already converted. Both caches are dropped when the
// session's palette stamp changes.
bool SameNameNoCase(const std::string& a, const std::string& b) {
    // Sizes are compared first because std::equal reads as many characters from b as a has. The
    // cast matters too: std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Accepts both kinds of slash: "maps\Wall.bmp" gives "Wall.bmp".
std::string BaseName(const std::string& path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    std::size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Smallest power of two that is not below n: 100 gives 7 (128), 64 gives 6, and 1 gives 0.
int CeilLog2(int n) {
    int l = 0;
    while ((1 << l) < n) ++l;
    return l;
}

// Paletted copy of a picture: its own palette, or the distinct colours when they are at
// most 256, else a 3-3-2 reduction.
Image ToPaletted(const Image& image) {
    if (image.paletted) return image;
    Image out;
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    std::map<std::uint32_t, std::uint8_t> seen;
    bool reduce = false;
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        std::uint32_t key = (std::uint32_t(image.pixels[i * 3]) << 16) |
                            (std::uint32_t(image.pixels[i * 3 + 1]) << 8) | image.pixels[i * 3 + 2];
        auto it = seen.find(key);
        if (it == seen.end()) {
            // The palette is full and this is one more colour, so the indexes given so far are
            // abandoned and the whole picture is reduced below.
            if (seen.size() == 256) {
                reduce = true;
                break;
            }
            // The new index is the number of colours seen before, which matches the place the
            // colour takes in the palette.
            it = seen.emplace(key, std::uint8_t(seen.size())).first;
            out.palette.push_back(
                {image.pixels[i * 3], image.pixels[i * 3 + 1], image.pixels[i * 3 + 2]});
        }
        out.pixels[i] = it->second;
    }
    if (reduce) {
        out.palette.clear();
        // Entry i spreads its bits over 0..255: 3 for red, 3 for green, 2 for blue. The packing
        // below must use the same layout. For example (200, 100, 50) packs to 192 + 12 + 0 = 204,
        // and entry 204 is (218, 109, 0).
        for (int i = 0; i < 256; ++i)
            out.palette.push_back({std::uint8_t(((i >> 5) & 7) * 255 / 7),
                                   std::uint8_t(((i >> 2) & 7) * 255 / 7),
                                   std::uint8_t((i & 3) * 255 / 3)});
        for (std::size_t i = 0; i < out.pixels.size(); ++i)
            out.pixels[i] = std::uint8_t((image.pixels[i * 3] & 0xE0) |
                                         ((image.pixels[i * 3 + 1] >> 3) & 0x1C) |
                                         (image.pixels[i * 3 + 2] >> 6));
    }
    return out;
}

} // namespace

// --- rasters

void ReleaseRaster(RwlRaster* raster) {
    if (raster && --raster->references <= 0) delete raster;
}

// Makes a zeroed raster that owns its pixels. A depth other than 8 counts as 16, so a width of 100
// then gives a stride of 200 bytes. The pixel pointer aims into the owned vector, which therefore
// must not be resized.
RwlRaster* RwlCreateRaster(int width, int height, int depth) {
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
        return nullptr;
    auto* r = new RwlRaster;
    r->width = width;
    r->height = height;
    r->depth = depth == 8 ? 8 : 16;
    r->stride = width * (r->depth / 8);
    r->owned.assign(std::size_t(r->stride) * std::size_t(height), 0);
    r->pixels = r->owned.data();
    return r;
}

namespace {
// Rows of program memory hold whole pixels, and 16-bit ones start on an even address.
bool FitsMemory(int width, int depth, int pitch, const void* pixels) {
    if (pitch < width * (depth / 8)) return false;
    return depth != 16 || ((pitch % 2) == 0 && (reinterpret_cast<std::uintptr_t>(pixels) % 2) == 0);
}
} // namespace

// Wraps the caller's memory in the device depth. The memory is neither copied nor freed, so it
// must outlive its use by the raster. The source picture stays empty, which makes such a raster
// unfit as a texture mask.
RwlRaster* RwlCreateRasterOnMemory(int width, int height, int pitch, void* pixels) {
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
        return nullptr;
    // Must come before the depth is read, since the display's format may have changed.
    RefreshFormat();
    int depth = TheSession().depth;
    if (!FitsMemory(width, depth, pitch, pixels)) return nullptr;
    auto* r = new RwlRaster;
    r->width = width;
    r->height = height;
    r->depth = depth;
    r->stride = pitch;
    r->pixels = static_cast<std::uint8_t*>(pixels);
    return r;
}

RwlRaster* RwlSetRasterMemory(RwlRaster* raster, int pitch, void* pixels) {
    // A waiting clear has to be done while the raster still points at the old memory.
    FlushCameraClear();
    // Only rasters over program memory can be moved; one with owned pixels is refused. Width,
    // height and depth stay, so the new memory has to fit them.
    if (!raster || !raster->owned.empty() ||
        !FitsMemory(raster->width, raster->depth, pitch, pixels))
        return nullptr;
    raster->stride = pitch;
    raster->pixels = static_cast<std::uint8_t*>(pixels);
    return raster;
}

// Gives up one reference; a camera that still holds the raster keeps it alive.
void RwlDestroyRaster(RwlRaster* raster) {
    FlushCameraClear();
    ReleaseRaster(raster);
}

RwlRaster* MakeRaster(const Image& image) {
    RefreshFormat();
    RwlRaster* r = RwlCreateRaster(image.width, image.height, TheSession().depth);
    if (!r) return nullptr;
    // Kept beside the device pixels because masks are computed from the original colours.
    r->source = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            ImageColour c = image.At(x, y);
            // Either a packed 16-bit pixel or a palette index, in step with the depth the raster
            // was just given.
            std::uint16_t p = DevicePixel(c.red, c.green, c.blue);
            std::uint8_t* at = r->pixels + std::size_t(y) * std::size_t(r->stride);
            if (r->depth == 8)
                at[x] = std::uint8_t(p);
            else
                std::memcpy(at + x * 2, &p, 2);
        }
    return r;
}

RwlRaster* RwlReadRaster(const char* path, int /*option*/) {
    if (!path) return nullptr;
    std::string found = FindFile(path);
    Image image;
    std::string error;
    if (found.empty()) {
        SetLastError(std::string(path) + ": not found");
        return nullptr;
    }
    if (!ReadBmp(found, &image, &error)) {
        SetLastError(error);
        return nullptr;
    }
    return MakeRaster(image);
}

// The raster gets device pixels like any other, but RwlSetTextureMask looks only at its source
// picture.
RwlRaster* RwlReadMaskRaster(const char* name) {
    return RwlReadRaster(name, 0);
}

int RwlGetRasterWidth(const RwlRaster* raster) {
    return raster ? raster->width : 0;
}
int RwlGetRasterHeight(const RwlRaster* raster) {
    return raster ? raster->height : 0;
}
int RwlGetRasterDepth(const RwlRaster* raster) {
    return raster ? raster->depth : 0;
}
int RwlGetRasterStride(const RwlRaster* raster) {
    return raster ? raster->stride : 0;
}

// Pair each call with RwlReleaseRasterPixels. The count does not keep the raster alive:
// ReleaseRaster frees it whatever the number of locks.
void* RwlGetRasterPixels(RwlRaster* raster) {
    if (!raster) return nullptr;
    // Makes the caller see the cleared picture, and keeps a late clear from wiping what it writes.
    FlushCameraClear();
    ++raster->locks;
    return raster->pixels;
}

// Returns 0 when there is no lock to give back, so the count cannot fall below zero.
int RwlReleaseRasterPixels(RwlRaster* raster) {
    if (!raster || raster->locks <= 0) return 0;
    --raster->locks;
    return 1;
}

// --- textures

namespace {
// Bytes held in shaded texels by all textures, kept within kMostShadedBytes.
std::atomic<std::size_t> gShadedBytes{0};
// 16 MiB, enough for 512 tables of the largest size kept (128 x 128 texels at 2 bytes).
constexpr std::size_t kMostShadedBytes = std::size_t(16) << 20;

// Subtracts the bytes before the vectors go, or the shared total would stay too high and block
// later tables. Entries without pixels subtract nothing.
void DropShaded(RwlTexture* texture) {
    for (const RwlTexture::Shaded& entry : texture->shaded)
        gShadedBytes -= entry.pixels.size() * sizeof(std::uint16_t);
    texture->shaded.clear();
    texture->shadedMade = 0;
}
} // namespace

void ReleaseTexture(RwlTexture* texture) {
    if (!texture || --texture->references > 0) return;
    DropShaded(texture);
    // The session's list holds no reference, so a dying texture must take itself off it; otherwise
    // a search by name would reach freed memory.
    if (texture->registered) {
        auto& list = TheSession().namedTextures;
        list.erase(std::remove(list.begin(), list.end(), texture), list.end());
    }
    delete texture;
}

void AssignTexture(RwlTexture** slot, RwlTexture* texture) {
    // Counting up before releasing matters when the slot already holds this texture as its last
    // reference: the other order would free it first.
    if (texture) ++texture->references;
    ReleaseTexture(*slot);
    *slot = texture;
}

// Lists the texture without taking a reference, so being listed does not keep it alive. Nameless
// textures stay private.
void RegisterTexture(RwlTexture* texture) {
    if (!texture || texture->registered || texture->name.empty()) return;
    texture->registered = true;
    TheSession().namedTextures.push_back(texture);
}

// Makes an unlisted texture with one reference for the caller. Null results from an invalid
// picture, a frame count below 1, or a height that does not divide evenly into frames.
RwlTexture* MakeTexture(const Image& picture, const std::string& name, int frameCount) {
    if (!ValidateImage(picture, nullptr) || frameCount < 1 || picture.height % frameCount != 0)
        return nullptr;
    Image image = ToPaletted(picture);
    int frameHeight = image.height / frameCount;
    auto* t = new RwlTexture;
    t->name = name;
    // The limit of 10 caps each side at 1024, so a picture 4096 wide keeps every fourth column.
    t->log2Width = std::min(CeilLog2(image.width), 10);
    t->width = 1 << t->log2Width;
    t->height = 1 << std::min(CeilLog2(frameHeight), 10);
    t->frameCount = frameCount;
    t->paletteSize = int(image.palette.size());
    for (std::size_t i = 0; i < image.palette.size(); ++i)
        t->palette[i] = {image.palette[i].red, image.palette[i].green, image.palette[i].blue, 0};
    // Resampled to powers of two so that coordinates wrap by masking.
    t->texels.resize(std::size_t(frameCount) * std::size_t(t->width) * std::size_t(t->height));
    for (int f = 0; f < frameCount; ++f)
        for (int y = 0; y < t->height; ++y)
            for (int x = 0; x < t->width; ++x) {
                // Nearest texel, rounded down: at 100 pixels widened to 128, x = 127 reads column
                // 127 * 100 / 128 = 99, the last one.
                int sx = x * image.width / t->width;
                // Each frame is scaled on its own, so rows of neighbouring frames do not mix.
                int sy = f * frameHeight + y * frameHeight / t->height;
                t->texels[(std::size_t(f) * std::size_t(t->height) + std::size_t(y)) *
                              std::size_t(t->width) +
                          std::size_t(x)] =
                    image.pixels[std::size_t(sy) * std::size_t(image.width) + std::size_t(sx)];
            }
    return t;
}

namespace {
// Adds no reference; RwlFindNamedTexture does that for callers.
RwlTexture* HeldTexture(const std::string& path) {
    std::string want = BaseName(path);
    for (RwlTexture* t : TheSession().namedTextures)
        if (SameNameNoCase(t->name, want)) return t;
    return nullptr;
}
} // namespace

RwlTexture* RwlFindNamedTexture(const char* name) {
    if (!name) return nullptr;
    RwlTexture* held = HeldTexture(name);
    if (held) ++held->references; // the caller owns what it is handed, as after a read
    return held;
}

// Directories do not count in the sharing: "a/flame.bmp" and "b/FLAME.BMP" give the same texture,
// whichever was read first.
RwlTexture* RwlReadTexture(const char* path) {
    if (!path) return nullptr;
    std::string name = BaseName(path);
    if (RwlTexture* held = RwlFindNamedTexture(name.c_str())) return held;
    std::string found = FindFile(path);
    if (found.empty()) {
        SetLastError(std::string(path) + ": not found");
        return nullptr;
    }
    Image image;
    std::string error;
    if (!ReadBmp(found, &image, &error)) {
        SetLastError(error);
        return nullptr;
    }
    // A picture whose height is a whole multiple of its width holds square frames.
    int frames = (image.height > image.width && image.height % image.width == 0)
                     ? image.height / image.width
                     : 1;
    // A height of 256 at width 64 gives 4 frames; a height of 100 gives a single frame of 64 x
    // 100, which is then stretched to 64 x 128.
    RwlTexture* t = MakeTexture(image, name, frames);
    RegisterTexture(t);
    return t;
}

void RwlDestroyTexture(RwlTexture* texture) {
    ReleaseTexture(texture);
}

// Stores one visibility byte per texel, so the raster can be destroyed afterwards. A null mask
// removes the present one; a raster without a source picture returns null and leaves the present
// one in place.
RwlTexture* RwlSetTextureMask(RwlTexture* texture, RwlRaster* mask) {
    if (!texture) return nullptr;
    if (!mask) {
        texture->mask.clear();
        return texture;
    }
    // A black mask pixel hides the texel; the mask is stretched over every frame.
    const Image& m = mask->source;
    if (m.width <= 0 || m.height <= 0) return nullptr;
    texture->mask.assign(texture->texels.size(), 1);
    std::size_t frameSize = std::size_t(texture->width) * std::size_t(texture->height);
    for (int y = 0; y < texture->height; ++y)
        for (int x = 0; x < texture->width; ++x) {
            ImageColour c = m.At(x * m.width / texture->width, y * m.height / texture->height);
            std::uint8_t visible = (c.red | c.green | c.blue) ? 1 : 0;
            for (int f = 0; f < texture->frameCount; ++f)
                texture->mask[std::size_t(f) * frameSize +
                              std::size_t(y) * std::size_t(texture->width) + std::size_t(x)] =
                    visible;
        }
    return texture;
}

RwlTexture* RwlAdvanceTextureFrame(RwlTexture* texture) {
    // Wraps around: after frame 3 of 4 comes frame 0. The copies in the shaded cache notice the
    // change at their next request.
    if (texture) texture->frame = (texture->frame + 1) % texture->frameCount;
    return texture;
}

int RwlGetTextureFrame(const RwlTexture* texture) {
    return texture ? texture->frame : 0;
}
int RwlGetTextureFrameCount(const RwlTexture* texture) {
    return texture ? texture->frameCount : 0;
}

// Fills a table when it is first asked for. The texture must not be null. The pointer holds until
// a call finds a new palette stamp, or the texture is freed.
const std::uint16_t* TextureShadeTable(RwlTexture* texture, int level, int fogLevel) {
    const Session& s = TheSession();
    constexpr int kFog = RwlTexture::kFogLevels + 1;
    if (texture->lutStamp != s.paletteStamp || texture->lut.empty()) {
        // 33 shade levels by 17 fog levels make 561 slots, empty until used.
        texture->lut.assign(std::size_t((RwlTexture::kShadeLevels + 1) * kFog), {});
        // Has to precede the assignment below, which would discard the vectors without correcting
        // the byte total.
        DropShaded(texture);
        texture->shaded.assign(texture->lut.size(), {});
        texture->lutStamp = s.paletteStamp;
    }
    level = std::clamp(level, 0, RwlTexture::kShadeLevels);
    fogLevel = std::clamp(fogLevel, 0, RwlTexture::kFogLevels);
    std::vector<std::uint16_t>& table = texture->lut[std::size_t(level * kFog + fogLevel)];
    if (table.empty()) {
        table.resize(256, 0);
        for (int i = 0; i < texture->paletteSize; ++i) {
            const RwlPaletteEntry& c = texture->palette[std::size_t(i)];
            // Level 32 keeps the full colour, 16 halves it and 0 gives black. Fog is mixed in
            // afterwards, so it is not darkened by the shade.
            int r = c.red * level / RwlTexture::kShadeLevels,
                g = c.green * level / RwlTexture::kShadeLevels,
                b = c.blue * level / RwlTexture::kShadeLevels;
            ApplyFog(&r, &g, &b, fogLevel);
            table[std::size_t(i)] = DevicePixel(r, g, b);
        }
    }
    return table.data();
}

const std::uint16_t* TextureShadedTexels(RwlTexture* texture, int level, int fogLevel) {
    // Up to 128 x 128 texels (32 KB a table), 64 tables a texture and kMostShadedBytes in
    // all; past that, paints take the two look-ups a pixel again. A frame of an animated
    // texture is made on its second request, so that an animation turning every frame makes
    // none.
    constexpr std::size_t kMostTexels = 128 * 128;
    constexpr int kMostTables = 64;
    // Comes first because it also sizes the shaded list and discards copies made under an old
    // palette.
    const std::uint16_t* shade = TextureShadeTable(texture, level, fogLevel);
    const std::size_t texels = std::size_t(texture->width) * std::size_t(texture->height);
    if (texels > kMostTexels) return nullptr;
    constexpr int kFog = RwlTexture::kFogLevels + 1;
    // The same clamping and numbering as for the shade tables: level 16 with fog 4 is slot 16 * 17
    // + 4 = 276.
    level = std::clamp(level, 0, RwlTexture::kShadeLevels);
    fogLevel = std::clamp(fogLevel, 0, RwlTexture::kFogLevels);
    RwlTexture::Shaded& entry = texture->shaded[std::size_t(level * kFog + fogLevel)];
    // The slot now serves another frame. Its pixels are out of date, but the buffer is kept and
    // reused without being charged again.
    if (entry.frame != texture->frame) {
        entry.frame = texture->frame;
        entry.requests = 0;
        entry.made = false;
    }
    if (entry.made) return entry.pixels.data();
    // A still texture passes on its first request. An animated one gets null on the first for a
    // frame and is made on the second.
    if (++entry.requests < (texture->frameCount > 1 ? 2 : 1)) return nullptr;
    // Only a slot without a buffer is charged against the limits. When refused it stays empty, so
    // a later request can succeed once other textures have given memory back.
    if (entry.pixels.empty()) {
        const std::size_t bytes = texels * sizeof(std::uint16_t);
        if (texture->shadedMade >= kMostTables || gShadedBytes + bytes > kMostShadedBytes)
            return nullptr;
        ++texture->shadedMade;
        gShadedBytes += bytes;
        entry.pixels.resize(texels);
    }
    const std::uint8_t* from = texture->FrameTexels();
    for (std::size_t i = 0; i < texels; ++i) entry.pixels[i] = shade[from[i]];
    entry.made = true;
    return entry.pixels.data();
}

int FogLevel(float z) {
    const Session& s = TheSession();
    if (!s.depthCueOn) return 0;
    const RwlDepthCue& cue = s.depthCue;
    float f = 0.0f;
    if (cue.kind == 2) {
        // Kind 2 thickens exponentially beyond the near distance: density 0.1 at 10 units past it
        // gives 1 - exp(-1) = 0.63, which is level 10.
        float d = z - cue.nearDistance;
        f = d > 0.0f ? 1.0f - std::exp(-cue.density * d) : 0.0f;
    } else if (cue.farDistance > cue.nearDistance) {
        // Linear between near and far: with 10 and 110, a depth of 60 gives 0.5 and level 8. If
        // far is not beyond near, there is no fog.
        f = (z - cue.nearDistance) / (cue.farDistance - cue.nearDistance);
    }
    // Written so that NaN fails both comparisons and ends as 0, before the conversion to int.
    f = f > 1.0f ? 1.0f : (f > 0.0f ? f : 0.0f);
    return int(f * float(RwlTexture::kFogLevels) + 0.5f);
}

void ApplyFog(int* red, int* green, int* blue, int fogLevel) {
    if (fogLevel <= 0) return;
    const float* fog = TheSession().depthCueColour;
    const int n = RwlTexture::kFogLevels;
    auto mix = [&](int c, float f) {
        int target = int(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f);
        // A channel of 200 with a fog channel of 0.5 (128) at level 4 gives (200 * 12 + 128 * 4) /
        // 16 = 182. Level 16 gives the fog colour itself; higher levels would make the first
        // weight negative.
        return (c * (n - fogLevel) + target * fogLevel) / n;
    };
    *red = mix(*red, fog[0]);
    *green = mix(*green, fog[1]);
    *blue = mix(*blue, fog[2]);
}

// --- materials

void ReleaseMaterial(RwlMaterial* material) {
    if (!material || --material->references > 0) return;
    // The material's hold on its texture ends with it; RwlMaterial has no destructor to do this.
    ReleaseTexture(material->texture);
    delete material;
}

void AssignMaterial(RwlMaterial** slot, RwlMaterial* material) {
    // Counts up first for the same reason as AssignTexture: the slot may already hold this
    // material.
    if (material) ++material->references;
    ReleaseMaterial(*slot);
    *slot = material;
}

RwlMaterial* RwlCreateMaterial() {
    return new RwlMaterial;
}
void RwlDestroyMaterial(RwlMaterial* material) {
    ReleaseMaterial(material);
}

RwlMaterial* RwlDuplicateMaterial(const RwlMaterial* material) {
    if (!material) return nullptr;
    auto* copy = new RwlMaterial(*material);
    // The copy also took over the original's count, which speaks for owners the copy does not
    // have.
    copy->references = 1;
    // Both materials now point at the one texture, and each will release it.
    if (copy->texture) ++copy->texture->references;
    return copy;
}

RwlMaterial* RwlSetMaterialTexture(RwlMaterial* material, RwlTexture* texture) {
    if (!material) return nullptr;
    // Adds the material's own reference, so the caller still has to release the one it holds. Null
    // takes the texture off.
    AssignTexture(&material->texture, texture);
    return material;
}

RwlMaterial* RwlSetMaterialOpacity(RwlMaterial* material, float opacity) {
    if (!material) return nullptr;
    // Kept to 0..1; NaN fails both comparisons and becomes 0.
    material->opacity = opacity >= 1.0f ? 1.0f : (opacity > 0.0f ? opacity : 0.0f);
    return material;
}

float RwlGetMaterialOpacity(const RwlMaterial* material) {
    return material ? material->opacity : 0.0f;
}

RwlMaterial* RwlSetMaterialColour(RwlMaterial* material, float red, float green, float blue) {
    if (!material) return nullptr;
    material->colour[0] = UnitChannel(red);
    material->colour[1] = UnitChannel(green);
    material->colour[2] = UnitChannel(blue);
    return material;
}

RwlMaterial* RwlSetMaterialSurface(RwlMaterial* material, float ambient, float diffuse,
                                   float specular) {
    if (!material) return nullptr;
    // Unlike colour and opacity, these are stored without limits.
    material->ambient = ambient;
    material->diffuse = diffuse;
    material->specular = specular;
    return material;
}

RwlMaterial* RwlSetMaterialOption(RwlMaterial* material, int option) {
    if (material) material->option = option;
    return material;
}

} // namespace port::rwl
