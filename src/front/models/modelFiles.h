// The two loaders of the model manager: one model by file name, one raster or texture by
// image name. Both prefer the binary chunk files of the display depth and fall back to the
// text models and bitmaps; textures read from bitmaps can get a mask from "mask.dat".
#pragma once

#include "port/rwl/rwl.h"
#include "world/frontServices.h"

#include <cstdint>

// When non-zero the binary chunk files are tried first; set by the model manager's start-up
// and by the level preload, never cleared.
extern int32_t gUseBinaryModels;

// The longest names the loaders accept.
inline constexpr int kMaxImageNameLength = 95;
inline constexpr int kMaxMaskTextureNameLength = 255;
inline constexpr int kMaxMaskNameLength = 47;

enum ImageKind : int32_t { kImageRaster = 0, kImageTexture = 1 };

// What LoadRasterOrTexture found: a raster for kind 0, a texture for the other kinds, never
// both. The caller owns it (a shared texture by a reference of its own).
struct LoadedImage {
    port::rwl::RwlRaster* raster = nullptr;
    port::rwl::RwlTexture* texture = nullptr;
    bool Found() const { return raster || texture; }
};

// One raster (kind 0) or texture (kind 1) by image name without extension; the raster
// option goes to the library's raster reader unchanged. Every kind first takes a texture the
// library already holds under the name, except kind 0, which needs a raster and reads its
// file; other kinds find nothing more.
LoadedImage LoadRasterOrTexture(const char* name, int rasterOption, int kind);

// Shorthands for the two kinds.
port::rwl::RwlTexture* LoadTextureImage(const char* name);
port::rwl::RwlRaster* LoadRasterImage(const char* name, int rasterOption);

// The mask bitmap name listed in "mask.dat" text for a texture name (compared without regard
// to case), or false. Tokens are separated by bytes of 32 or less and pair up: texture name,
// mask name; an overlong token never matches (its pair is passed over).
bool FindMaskName(const char* text, std::size_t size, const char* textureName, char* maskName,
                  std::size_t maskNameSize);
