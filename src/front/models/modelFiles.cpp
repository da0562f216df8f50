#include "front/models/modelFiles.h"

#include "platform/core/devFile.h"
#include "platform/display/displayDevice.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace port::rwl;

int32_t gUseBinaryModels = 0;

namespace {

int DisplayDepth() {
    return gDisplay ? gDisplay->depth : GetDeviceDepth();
}

const char* BinaryDirectory(const char* group) {
    static char directory[64];
    std::snprintf(directory, sizeof directory, "data/%s/%s", group,
                  DisplayDepth() < 16 ? "binary8" : "binary16");
    return directory;
}

// Reads one chunk object of a binary file; false when the file, the chunk or the read fails.
bool ReadBinaryObject(const char* group, const char* name, const char* extension, uint32_t chunkId,
                      int option, void* result) {
    char path[kPathBufferSize];
    if (!MakePath(path, nullptr, BinaryDirectory(group), name, extension)) return false;
    RwlStream* stream = RwlOpenStream(2, 1, path);
    if (!stream) return false;
    bool ok = RwlFindChunk(stream, chunkId) && RwlReadChunkObject(stream, chunkId, result, option);
    RwlCloseStream(stream, 0);
    return ok;
}

bool IsSeparator(unsigned char c) {
    return c <= 32;
}

bool SameNoCase(const char* a, std::size_t aLength, const char* b) {
    if (std::strlen(b) != aLength) return false;
    for (std::size_t i = 0; i < aLength; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Applies the mask that "mask.dat" lists for the texture, if any.
void ApplyListedMask(RwlTexture* texture, const char* name) {
    std::FILE* file = OpenDataFile("data\\textures", "mask.dat", nullptr, "rb");
    if (!file) return;
    std::vector<char> text;
    char buffer[4096];
    std::size_t n;
    // The list is small; a runaway file is cut at 1 MiB.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (1u << 20))
        text.insert(text.end(), buffer, buffer + n);
    std::fclose(file);
    char maskName[kMaxMaskNameLength + 1];
    if (!FindMaskName(text.data(), text.size(), name, maskName, sizeof maskName)) return;
    std::string maskFile = std::string(maskName) + ".bmp";
    if (RwlRaster* mask = RwlReadMaskRaster(maskFile.c_str())) {
        RwlSetTextureMask(texture, mask);
        RwlDestroyRaster(mask);
    }
}

} // namespace

bool FindMaskName(const char* text, std::size_t size, const char* textureName, char* maskName,
                  std::size_t maskNameSize) {
    if (!text || !textureName || !maskName || maskNameSize == 0) return false;
    std::size_t at = 0;
    auto nextToken = [&](std::size_t* start, std::size_t* length) {
        while (at < size && IsSeparator(static_cast<unsigned char>(text[at]))) ++at;
        if (at >= size) return false;
        *start = at;
        while (at < size && !IsSeparator(static_cast<unsigned char>(text[at]))) ++at;
        *length = at - *start;
        return true;
    };
    std::size_t texStart, texLength, maskStart, maskLength;
    while (nextToken(&texStart, &texLength)) {
        if (!nextToken(&maskStart, &maskLength)) return false;
        if (texLength > std::size_t(kMaxMaskTextureNameLength)) continue;
        if (!SameNoCase(text + texStart, texLength, textureName)) continue;
        // The first pair of the texture decides, even when its mask name is unusable.
        if (maskLength > std::size_t(kMaxMaskNameLength) || maskLength + 1 > maskNameSize)
            return false;
        std::memcpy(maskName, text + maskStart, maskLength);
        maskName[maskLength] = 0;
        return true;
    }
    return false;
}

RwlClump* LoadModelClump(const char* name) {
    if (!name || !*name) return nullptr;
    if (!gUseBinaryModels) return RwlReadClumpFile(name);
    RwlClump* clump = nullptr;
    if (ReadBinaryObject("models", name, "rwb", kRwlChunkClump, 8, &clump) && clump) return clump;
    if (std::strlen(name) == 4) return nullptr; // the bare ".rwx": no model
    return RwlReadClumpFile(name);
}

LoadedImage LoadRasterOrTexture(const char* name, int rasterOption, int kind) {
    LoadedImage result;
    if (!name || !*name || std::strlen(name) > std::size_t(kMaxImageNameLength)) return result;
    // Whatever the kind, the library is asked for a texture it holds under the name; one it
    // holds is shared. A raster request cannot use a texture, so it goes on to its files.
    const std::string held = std::string(name) + ".bmp";
    if (RwlTexture* shared = RwlFindNamedTexture(held.c_str())) {
        if (kind != kImageRaster) {
            result.texture = shared;
            return result;
        }
        RwlDestroyTexture(shared);
    }
    if (kind != kImageRaster && kind != kImageTexture) return result;
    if (gUseBinaryModels) {
        bool texture = kind == kImageTexture;
        void* object = nullptr;
        if (ReadBinaryObject(texture ? "textures" : "rasters", name, "rbt",
                             texture ? kRwlChunkTexture : kRwlChunkRaster, texture ? 8 : 0,
                             &object) &&
            object) {
            if (texture)
                result.texture = static_cast<RwlTexture*>(object);
            else
                result.raster = static_cast<RwlRaster*>(object);
            return result;
        }
    }
    char path[kPathBufferSize];
    if (!MakePath(path, nullptr, "data/rasters", name, "bmp")) return result;
    // A bitmap that is not in "data/rasters" is looked for by its bare name below the
    // library's search paths ("data/models", "data/textures").
    std::string bare = std::string(name) + ".bmp";
    if (!DataFileExists(path, "data/rasters", name, "bmp"))
        std::snprintf(path, sizeof path, "%s", bare.c_str());
    if (kind == kImageRaster) {
        result.raster = RwlReadRaster(path, rasterOption);
        return result;
    }
    result.texture = RwlReadTexture(path);
    if (result.texture) ApplyListedMask(result.texture, name);
    return result;
}

RwlTexture* LoadTextureImage(const char* name) {
    return LoadRasterOrTexture(name, 0, kImageTexture).texture;
}

RwlRaster* LoadRasterImage(const char* name, int rasterOption) {
    return LoadRasterOrTexture(name, rasterOption, kImageRaster).raster;
}
