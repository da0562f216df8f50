// Library objects from the file formats: text model files and chunk streams.
#include "port/rwl/modelFormat.h"
#include "port/rwl/objects.h"

namespace port::rwl {

namespace {

// Turns parsed descriptions into live clumps, textures and rasters. A text model goes from
// FindFile through ReadTextModel to BuildClump; a chunk file is read whole into a stream, and
// RwlReadChunkObject decodes one chunk from it and passes it to the matching builder. BuildClump
// makes the materials first, lets BuildTree share them among the polygons by reference count, then
// drops its own references. Textures go through the session's list of names, so models naming the
// same file share one texture.
RwlTexture* LoadNamedTexture(const std::string& name) {
    std::string file = name + ".bmp";
    return RwlReadTexture(file.c_str()); // shares a texture held under the name
}

// Builds a clump and, by recursion, its parts. The description must already be checked: a count
// above 4 would overrun the index array, and a material number must lie within the list, with
// negative ones meaning none.
RwlClump* BuildTree(const ModelClump& desc, const std::vector<RwlMaterial*>& materials) {
    auto* c = new RwlClump;
    c->tag = desc.tag;
    c->flags = desc.flags;
    for (int i = 0; i < 16; ++i) {
        c->transform.m[i / 4][i % 4] = desc.transform[i];
        c->joint.m[i / 4][i % 4] = desc.joint[i];
    }
    c->vertices.reserve(desc.vertices.size());
    for (const ModelVertex& v : desc.vertices) c->vertices.push_back({{v.x, v.y, v.z}, v.u, v.v});
    c->polygons.reserve(desc.polygons.size());
    for (const ModelPolygon& p : desc.polygons) {
        RwlPolygon polygon;
        polygon.count = std::uint8_t(p.count);
        // Narrowing keeps the value because a clump is limited to 65535 vertices, so the highest
        // index is 65534.
        for (int i = 0; i < p.count; ++i) polygon.index[i] = std::uint16_t(p.index[i]);
        polygon.faceValue = p.faceValue;
        // Takes a reference for the local polygon; the copy pushed below inherits it, since
        // RwlPolygon has no destructor that would give it back.
        if (p.material >= 0) AssignMaterial(&polygon.material, materials[std::size_t(p.material)]);
        c->polygons.push_back(polygon);
    }
    for (const ModelClump& part : desc.parts) {
        RwlClump* child = BuildTree(part, materials);
        child->parent = c;
        child->isPart = true;
        c->parts.push_back(child);
    }
    return c;
}

RwlClump* BuildClump(const ModelDesc& desc) {
    std::vector<RwlMaterial*> materials;
    for (const ModelMaterial& m : desc.materials) {
        RwlMaterial* material = RwlCreateMaterial();
        RwlSetMaterialColour(material, m.colour[0], m.colour[1], m.colour[2]);
        RwlSetMaterialSurface(material, m.ambient, m.diffuse, m.specular);
        RwlSetMaterialOpacity(material, m.opacity);
        RwlSetMaterialOption(material, m.option);
        if (!m.texture.empty()) {
            // A missing texture leaves the material plain: the model still draws.
            RwlTexture* texture = LoadNamedTexture(m.texture);
            // The mask is stored in the texture, not the material, so it shows on every material
            // sharing that texture.
            if (texture && !m.mask.empty()) {
                std::string maskFile = m.mask + ".bmp";
                if (RwlRaster* mask = RwlReadMaskRaster(maskFile.c_str())) {
                    RwlSetTextureMask(texture, mask);
                    // The mask's visibility was copied into the texture, so the raster is no
                    // longer needed.
                    RwlDestroyRaster(mask);
                }
            }
            RwlSetMaterialTexture(material, texture);
            // The material holds its own reference by now; this gives back the one from loading.
            RwlDestroyTexture(texture);
        }
        materials.push_back(material);
    }
    RwlClump* clump = BuildTree(desc.root, materials);
    // Drops the creation references. A material used by three polygons goes from 4 to 3 and lives
    // as long as they do; one that no polygon uses is freed here.
    for (RwlMaterial* m : materials) ReleaseMaterial(m);
    return clump;
}

RwlTexture* BuildTexture(const TextureDesc& desc) {
    // A texture already held under this name wins, and the picture in the chunk is then ignored.
    if (RwlTexture* held = RwlFindNamedTexture(desc.name.c_str())) return held;
    RwlTexture* texture = MakeTexture(desc.image, desc.name, desc.frames);
    if (!texture) return nullptr;
    if (desc.mask.width > 0) {
        // A raster on the stack is enough, as RwlSetTextureMask reads its source picture and keeps
        // no pointer to it.
        RwlRaster mask;
        mask.source = desc.mask;
        RwlSetTextureMask(texture, &mask);
    }
    RegisterTexture(texture);
    return texture;
}

} // namespace

// Holds the parsed chunks in memory, not an open file; the path serves for error texts.
struct RwlStream {
    std::string path;
    std::vector<Chunk> chunks;
};

RwlClump* RwlReadClumpFile(const char* name) {
    if (!name || !*name) return nullptr;
    std::string path = FindFile(name);
    if (path.empty()) {
        SetLastError(std::string(name) + ": not found");
        return nullptr;
    }
    ModelDesc desc;
    std::string error;
    if (!ReadTextModel(path, &desc, &error)) {
        SetLastError(error);
        return nullptr;
    }
    return BuildClump(desc);
}

// A null result means wrong arguments or a file not found, and leaves the last error unchanged.
RwlStream* RwlOpenStream(int kind, int access, const char* path) {
    if (kind != 2 || access != 1 || !path) return nullptr;
    std::string found = FindFile(path);
    if (found.empty()) return nullptr;
    std::vector<std::uint8_t> bytes;
    std::string error;
    auto* stream = new RwlStream;
    stream->path = found;
    if (!ReadWholeFile(found, kMaxModelFileBytes, &bytes, &error) ||
        !ParseChunkFile(bytes.data(), bytes.size(), &stream->chunks, &error)) {
        // A damaged file opens as a stream without chunks: its objects are simply not found.
        SetLastError(found + ": " + error);
        stream->chunks.clear();
    }
    return stream;
}

// Only tells whether such a chunk exists; it keeps no position for a later read.
int RwlFindChunk(RwlStream* stream, std::uint32_t chunkId) {
    if (!stream) return 0;
    for (const Chunk& chunk : stream->chunks)
        if (chunk.id == chunkId) return 1;
    return 0;
}

// Builds an object from the first chunk with this id. The search starts from the front on each
// call, so a repeated call decodes the same chunk again. The caller passes the address of a
// pointer of the type that fits the id, and owns the reference it receives.
int RwlReadChunkObject(RwlStream* stream, std::uint32_t chunkId, void* resultPointer,
                       int /*option*/) {
    if (!stream || !resultPointer) return 0;
    for (const Chunk& chunk : stream->chunks) {
        if (chunk.id != chunkId) continue;
        std::string error;
        void* object = nullptr;
        if (chunkId == kRwlChunkClump) {
            ModelDesc desc;
            if (DecodeModel(chunk.payload, &desc, &error)) object = BuildClump(desc);
        } else if (chunkId == kRwlChunkTexture) {
            TextureDesc desc;
            if (DecodeTexture(chunk.payload, &desc, &error)) object = BuildTexture(desc);
        } else if (chunkId == kRwlChunkRaster) {
            Image image;
            if (DecodeRaster(chunk.payload, &image, &error)) object = MakeRaster(image);
        } else {
            error = "unknown chunk kind";
        }
        // A chunk that fails ends the search, even if another with the same id follows, and the
        // caller's pointer is left unwritten.
        if (!object) {
            SetLastError(stream->path + ": " + error);
            return 0;
        }
        *static_cast<void**>(resultPointer) = object;
        return 1;
    }
    return 0;
}

// Objects already read stay valid, since they keep none of the stream's memory.
int RwlCloseStream(RwlStream* stream, int /*option*/) {
    delete stream;
    return 1;
}

} // namespace port::rwl
