// Inner objects of the rendering library (not seen by callers).
#pragma once

#include "port/rwl/image.h"
#include "port/rwl/rwl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace port::rwl {

// Affine 4x4 matrix for row vectors; m[3] is the position row.
struct Mat4 {
    float m[4][4];
    static Mat4 Identity();
};
Mat4 Multiply(const Mat4& a, const Mat4& b); // a then b: v * a * b
RwlV3d TransformPoint(const Mat4& m, const RwlV3d& p);

struct RwlMatrix {
    Mat4 value = Mat4::Identity();
};

// Objects shared by several owners carry a reference count; the last release frees them.
struct RefCounted {
    int references = 1;
};

struct RwlRaster : RefCounted {
    int width = 0;
    int height = 0;
    int depth = 16; // 8 or 16
    int stride = 0; // bytes per row
    std::uint8_t* pixels = nullptr;
    std::vector<std::uint8_t> owned; // empty when over program memory
    int locks = 0;
    Image source; // the picture it was read from (masks keep it)
};
void ReleaseRaster(RwlRaster* raster);

// A texture: one or more frames of palette indices with their own palette (up to 256
// colours), widths and heights powers of two; an optional mask (0 = transparent texel).
struct RwlTexture : RefCounted {
    std::string name; // file name with extension, compared without regard to case
    int width = 0;
    int height = 0;
    int log2Width = 0;
    int frameCount = 1;
    int frame = 0;
    std::array<RwlPaletteEntry, 256> palette{};
    int paletteSize = 0;
    std::vector<std::uint8_t> texels; // frameCount * width * height
    std::vector<std::uint8_t> mask;   // empty, or one byte per texel of every frame
    bool registered = false;

    // Shading tables: texel index -> device pixel, per shade level; rebuilt when the
    // device palette or pixel format changes.
    static constexpr int kShadeLevels = 32;
    std::uint32_t lutStamp = 0;
    static constexpr int kFogLevels = 16;
    std::vector<std::vector<std::uint16_t>> lut; // [shade * (kFogLevels + 1) + fog]
    // The current frame's texels through a shading table, indexed as lut (16-bit targets).
    struct Shaded {
        std::vector<std::uint16_t> pixels;
        int frame = -1;    // the frame pixels hold, or were last asked for
        int requests = 0;  // for that frame
        bool made = false; // pixels hold it
    };
    std::vector<Shaded> shaded;
    int shadedMade = 0;

    const std::uint8_t* FrameTexels() const {
        return texels.data() + std::size_t(frame) * std::size_t(width) * std::size_t(height);
    }
    const std::uint8_t* FrameMask() const {
        return mask.empty()
                   ? nullptr
                   : mask.data() + std::size_t(frame) * std::size_t(width) * std::size_t(height);
    }
};
void ReleaseTexture(RwlTexture* texture);
// Texel index -> device pixel at a shade level, mixed with the depth-cue colour by fogLevel
// sixteenths.
const std::uint16_t* TextureShadeTable(RwlTexture* texture, int level, int fogLevel);
// The texture's current frame through TextureShadeTable(texture, level, fogLevel), texel by
// texel, or null where that is not kept (small textures, a frame asked for more than once).
const std::uint16_t* TextureShadedTexels(RwlTexture* texture, int level, int fogLevel);
// Sixteenths of depth-cue colour at camera depth z (0 when the depth cue is off).
int FogLevel(float z);
// A colour (0..255 channels) mixed with the depth-cue colour by fogLevel sixteenths.
void ApplyFog(int* red, int* green, int* blue, int fogLevel);

struct RwlMaterial : RefCounted {
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float ambient = 1.0f;
    float diffuse = 0.0f;
    float specular = 0.0f;
    float opacity = 1.0f;
    int option = 0;
    RwlTexture* texture = nullptr; // holds a reference
};
void ReleaseMaterial(RwlMaterial* material);
void AssignMaterial(RwlMaterial** slot, RwlMaterial* material);
void AssignTexture(RwlTexture** slot, RwlTexture* texture);

struct Vertex {
    RwlV3d position;
    float u, v;
};

struct RwlPolygon {
    std::uint8_t count = 3;
    std::uint16_t index[4] = {0, 0, 0, 0}; // 0-based vertex indexes
    float faceValue = 1.0f;
    RwlMaterial* material = nullptr; // holds a reference
};

struct RwlClump {
    // Every clump made counts itself until it is deleted (RwlGetLiveClumpCount).
    RwlClump();
    ~RwlClump();
    RwlClump(const RwlClump&) = delete;
    RwlClump& operator=(const RwlClump&) = delete;

    std::int32_t tag = 0;
    int flags = 0;
    void* data = nullptr;
    Mat4 transform = Mat4::Identity();
    Mat4 joint = Mat4::Identity();
    RwlClump* parent = nullptr;
    bool isPart = false;             // a part of its parent's model (else an attached child)
    std::vector<RwlClump*> parts;    // owned
    std::vector<RwlClump*> children; // attached by the caller, not owned
    std::vector<Vertex> vertices;
    std::vector<RwlPolygon> polygons;
    RwlScene* scene = nullptr;
};
Mat4 LocalMatrix(const RwlClump* clump);
Mat4 WorldMatrix(const RwlClump* clump);

struct RwlScene {
    std::vector<RwlClump*> clumps;
    std::vector<RwlLight*> lights;
};

struct RwlLight {
    RwlScene* scene = nullptr;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct RwlCamera {
    RwlRaster* raster = nullptr; // holds a reference
    int projection = kRwlPerspective;
    RwlV3d position{0, 0, 0};
    RwlV3d lookAt{0, 0, 1};
    RwlV3d lookUp{0, 1, 0};
    RwlV3d lookRight{1, 0, 0};
    RwlV3d upReference{0, 0, 1}; // the up last set: forward changes keep to it
    Rect viewport;
    float windowWidth = 1.0f;
    float windowHeight = 0.75f;
    RwlRaster* backdrop = nullptr; // holds a reference
    int backdropOffsetX = 0, backdropOffsetY = 0;
    Rect backdropViewport;
    float background[3] = {0, 0, 0};
    std::vector<Rect> marked;
    int outputWidth = 0, outputHeight = 0;
    bool updating = false;
};

// Does a camera's clear that waits for its frame's first draw (camera.cpp) now: before the
// picture or a raster it reads is read, changed or freed.
void FlushCameraClear();

// Session state shared by the library's files.
struct Session {
    bool open = false;
    int openOption = 0;
    int sessionMode = 0;
    int depth = 16;
    int greenBits = 6;
    bool formatFixed = false; // else the format follows the display stand-in's mode
    bool accelerator = false;
    RwlDeviceRecord device{};
    std::array<RwlPaletteEntry, 256> palette{};
    std::uint32_t paletteStamp = 1; // changes with the palette and the pixel format
    std::vector<std::string> searchPaths;
    RwlMatrix scratch;
    std::vector<RwlTexture*> namedTextures;
    RwlCamera* current = nullptr;
    RwlDepthCue depthCue{0, 0, 0, 0};
    float depthCueColour[3] = {0, 0, 0};
    bool depthCueOn = false;
    int resolution = 1;
    int output = 1;
    float deviceLevel = 0;
    ShowImageHook showImage = nullptr;
    std::string lastError;
};
Session& TheSession();
// Takes the display's current depth and pixel format unless one was set.
void RefreshFormat();
void SetLastError(const std::string& text);

// A colour channel kept to 0..1; NaN counts as 0.
inline float UnitChannel(float c) {
    return c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
}

// Device pixel of a colour (0..255 channels): 16-bit packed, or nearest palette index.
std::uint16_t DevicePixel(int red, int green, int blue);
// Nearest palette index through a 5-5-5 inverse table of the current palette.
std::uint8_t NearestIndex(int red, int green, int blue);
// Blend table of the 8-bit palette for alpha level (1..7 of 8): [source * 256 + destination].
const std::uint8_t* BlendTable(int level);

// Path of a file found directly or below the search paths, without regard to case.
std::string FindFile(const std::string& name);

// Texture from a picture (frames stacked vertically when height is a multiple of width).
RwlTexture* MakeTexture(const Image& image, const std::string& name, int frameCount);
// Raster of the device depth from a picture.
RwlRaster* MakeRaster(const Image& image);
void RegisterTexture(RwlTexture* texture);

} // namespace port::rwl
