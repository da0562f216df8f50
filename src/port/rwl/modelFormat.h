// The library's file formats (see docs/formats.md): the text model format and the binary
// chunk format, with writers for the data generator and readers that reject malformed input.
#pragma once

#include "port/rwl/image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace port::rwl {

struct ModelMaterial {
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float ambient = 1.0f, diffuse = 0.0f, specular = 0.0f;
    float opacity = 1.0f;
    std::int32_t option = 0;
    std::string texture; // image name without extension, or empty
    std::string mask;    // mask image name without extension, or empty
};

struct ModelVertex {
    float x = 0, y = 0, z = 0, u = 0, v = 0;
};

struct ModelPolygon {
    int count = 3;               // 3 or 4
    int index[4] = {0, 0, 0, 0}; // 0-based vertexes of the clump
    int material = 0;            // 0-based into ModelDesc::materials, -1 for the default
    float faceValue = 1.0f;
};

struct ModelClump {
    std::int32_t tag = 0;
    std::int32_t flags = 0;
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float joint[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<ModelVertex> vertices;
    std::vector<ModelPolygon> polygons;
    std::vector<ModelClump> parts;
};

struct ModelDesc {
    std::vector<ModelMaterial> materials;
    ModelClump root;
};

// A texture picture: frames stacked vertically (height = frames x frame height).
struct TextureDesc {
    std::string name; // file name the texture is shared under, e.g. "flame.bmp"
    int frames = 1;
    Image image;
    Image mask; // width 0 when there is none; else black hides a texel
};

struct Chunk {
    std::uint32_t id = 0;
    std::vector<std::uint8_t> payload;
};

// Limits that every reader enforces.
inline constexpr int kMaxModelDepth = 32;
inline constexpr int kMaxModelClumps = 4096;
inline constexpr int kMaxClumpVertices = 65535;
inline constexpr int kMaxClumpPolygons = 65535;
inline constexpr int kMaxMaterials = 4096;
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kMaxModelFileBytes = 64u << 20;

// Checks references, counts and numbers of a model; false with a reason.
bool ValidateModel(const ModelDesc& model, std::string* error);

// Text model format.
std::string FormatTextModel(const ModelDesc& model);
bool ParseTextModel(const std::string& text, ModelDesc* model, std::string* error);
bool WriteTextModel(const std::string& path, const ModelDesc& model, std::string* error);
bool ReadTextModel(const std::string& path, ModelDesc* model, std::string* error);

// Binary chunk format: a file of chunks; payloads for clumps, textures and rasters.
std::vector<std::uint8_t> EncodeModel(const ModelDesc& model);
bool DecodeModel(const std::vector<std::uint8_t>& payload, ModelDesc* model, std::string* error);
std::vector<std::uint8_t> EncodeTexture(const TextureDesc& texture);
bool DecodeTexture(const std::vector<std::uint8_t>& payload, TextureDesc* texture,
                   std::string* error);
std::vector<std::uint8_t> EncodeRaster(const Image& image);
bool DecodeRaster(const std::vector<std::uint8_t>& payload, Image* image, std::string* error);

std::vector<std::uint8_t> EncodeChunkFile(const std::vector<Chunk>& chunks);
bool ParseChunkFile(const std::uint8_t* data, std::size_t size, std::vector<Chunk>* chunks,
                    std::string* error);
bool WriteChunkFile(const std::string& path, const std::vector<Chunk>& chunks, std::string* error);

} // namespace port::rwl
