// Binary chunk format: "VRWL", version, chunk count, then chunks {id, size, payload}.
// Every field is little-endian and read field by field with bounds checks.
#include "port/rwl/modelFormat.h"

#include "port/byteOrder.h"
#include "port/fourCharTag.h"

#include <cmath>
#include <cstring>

namespace port::rwl {

namespace {

constexpr std::uint32_t kMagic = FourCharTagLe("VRWL");
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kMaxChunks = 64;

// The Put and Encode functions share one Writer, so the order of their calls is the file layout.
// GetClump, GetImage and the Decode functions have to read in that same order.
class Writer {
public:
    void U8(std::uint8_t v) { bytes.push_back(v); }
    void U16(std::uint16_t v) { AppendLe16(bytes, v); }
    void U32(std::uint32_t v) { AppendLe32(bytes, v); }
    void F32(float f) {
        std::uint32_t v;
        // Copies the bit pattern, so the value survives exactly: 1.0f is 0x3F800000 and is stored
        // as 00 00 80 3F.
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Name(const std::string& s) {
        std::size_t n = s.size() > kMaxNameLength ? kMaxNameLength : s.size();
        U8(std::uint8_t(n));
        bytes.insert(bytes.end(), s.begin(), s.begin() + std::ptrdiff_t(n));
    }
    std::vector<std::uint8_t> bytes;
};

// Cursor over borrowed bytes, which have to outlive it. The position never passes size, so size -
// at can't wrap below zero. Comparing that with the wanted length avoids the overflow at + n could
// have.
class Reader {
public:
    Reader(const std::uint8_t* d, std::size_t n) : data(d), size(n) {}
    bool U8(std::uint8_t* v) {
        if (size - at < 1) return false;
        *v = data[at++];
        return true;
    }
    bool U16(std::uint16_t* v) {
        if (size - at < 2) return false;
        *v = ReadLe16(data + at);
        at += 2;
        return true;
    }
    bool U32(std::uint32_t* v) {
        if (size - at < 4) return false;
        *v = ReadLe32(data + at);
        at += 4;
        return true;
    }
    bool I32(std::int32_t* v) {
        std::uint32_t u;
        if (!U32(&u)) return false;
        *v = std::int32_t(u);
        return true;
    }
    bool F32(float* f) {
        std::uint32_t v;
        if (!U32(&v)) return false;
        std::memcpy(f, &v, 4);
        // NaN and infinity count as read failures, so no decoded model holds one. The four bytes
        // are already consumed by then.
        return std::isfinite(*f);
    }
    bool Name(std::string* s) {
        std::uint8_t n;
        if (!U8(&n) || size - at < n) return false;
        s->assign(reinterpret_cast<const char*>(data + at), n);
        at += n;
        // Codes up to 32, the space included, are refused. The cast keeps bytes from 128 up from
        // turning negative where char is signed. An empty name passes, so callers that need one
        // must test for it.
        for (char c : *s)
            if (static_cast<unsigned char>(c) <= 32) return false;
        return true;
    }
    bool Bytes(std::size_t n, std::vector<std::uint8_t>* out) {
        if (size - at < n) return false;
        out->assign(data + at, data + at + n);
        at += n;
        return true;
    }
    std::size_t Left() const { return size - at; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

void PutClump(Writer& w, const ModelClump& c) {
    w.U32(std::uint32_t(c.tag));
    w.U32(std::uint32_t(c.flags));
    for (float f : c.transform) w.F32(f);
    for (float f : c.joint) w.F32(f);
    w.U32(std::uint32_t(c.vertices.size()));
    for (const ModelVertex& v : c.vertices)
        for (float f : {v.x, v.y, v.z, v.u, v.v}) w.F32(f);
    w.U32(std::uint32_t(c.polygons.size()));
    for (const ModelPolygon& p : c.polygons) {
        w.U8(std::uint8_t(p.count));
        // Four index slots are written whatever the count, so a polygon takes 15 bytes: 1 + 4 * 2
        // + 2 + 4. A triangle's last slot is 0.
        for (int i = 0; i < 4; ++i) w.U16(std::uint16_t(i < p.count ? p.index[i] : 0));
        // Shifted by one so that -1, no material, fits an unsigned field: -1 is stored as 0 and
        // material 0 as 1.
        w.U16(std::uint16_t(p.material + 1));
        w.F32(p.faceValue);
    }
    w.U32(std::uint32_t(c.parts.size()));
    for (const ModelClump& part : c.parts) PutClump(w, part);
}

// Reads one clump, then its parts by recursion. depth grows per level, while clumps points at one
// counter shared by the whole tree. On false, why holds the reason and c may be half filled.
bool GetClump(Reader& r, ModelClump* c, int depth, int* clumps, std::size_t materials,
              std::string* why) {
    auto fail = [&](const char* reason) {
        *why = reason;
        return false;
    };
    // Tested before anything is read, so the nesting in the data can't drive the recursion past
    // kMaxModelDepth.
    if (depth > kMaxModelDepth) return fail("parts nested too deeply");
    if (++*clumps > kMaxModelClumps) return fail("too many parts");
    std::uint32_t count;
    if (!r.I32(&c->tag) || !r.I32(&c->flags)) return fail("truncated clump");
    for (float& f : c->transform)
        if (!r.F32(&f)) return fail("bad transform");
    for (float& f : c->joint)
        if (!r.F32(&f)) return fail("bad joint");
    if (!r.U32(&count)) return fail("truncated vertex count");
    // A vertex is five 4-byte floats, 20 bytes. Comparing the count with what is left stops resize
    // from allocating for vertices the data can't contain: with 50 bytes left, at most 2 pass.
    if (count > std::uint32_t(kMaxClumpVertices) || count > r.Left() / 20)
        return fail("bad vertex count");
    c->vertices.resize(count);
    for (ModelVertex& v : c->vertices)
        if (!r.F32(&v.x) || !r.F32(&v.y) || !r.F32(&v.z) || !r.F32(&v.u) || !r.F32(&v.v))
            return fail("bad vertex");
    if (!r.U32(&count)) return fail("truncated polygon count");
    // 15 is the polygon size that PutClump writes.
    if (count > std::uint32_t(kMaxClumpPolygons) || count > r.Left() / 15)
        return fail("bad polygon count");
    c->polygons.resize(count);
    for (ModelPolygon& p : c->polygons) {
        std::uint8_t n;
        std::uint16_t index[4], material;
        if (!r.U8(&n) || !r.U16(&index[0]) || !r.U16(&index[1]) || !r.U16(&index[2]) ||
            !r.U16(&index[3]) || !r.U16(&material) || !r.F32(&p.faceValue))
            return fail("truncated polygon");
        if (n != 3 && n != 4) return fail("polygon must have 3 or 4 vertices");
        p.count = n;
        for (int i = 0; i < 4; ++i) {
            p.index[i] = index[i];
            // Only the first n indexes have to name a vertex; a triangle's spare slot is kept as
            // read. Vertices are decoded before polygons so that this test has their number.
            if (i < n && index[i] >= c->vertices.size())
                return fail("polygon refers to a missing vertex");
        }
        // The stored number is one higher than the index, so equality is valid: with 2 materials,
        // 0, 1 and 2 become -1, 0 and 1, and 3 fails.
        if (material > materials) return fail("polygon refers to a missing material");
        p.material = int(material) - 1;
    }
    if (!r.U32(&count)) return fail("truncated part count");
    // Bounds the resize by the bytes left: 1400 bytes allow at most 10 parts. The total across the
    // tree is limited separately by the clumps counter.
    if (count > r.Left() / 140) return fail("bad part count");
    c->parts.resize(count);
    for (ModelClump& part : c->parts)
        if (!GetClump(r, &part, depth + 1, clumps, materials, why)) return false;
    return true;
}

void PutImage(Writer& w, const Image& image) {
    w.U16(std::uint16_t(image.width));
    w.U16(std::uint16_t(image.height));
    w.U8(image.paletted ? 8 : 24);
    if (image.paletted) {
        w.U16(std::uint16_t(image.palette.size()));
        for (const ImageColour& c : image.palette) {
            w.U8(c.red);
            w.U8(c.green);
            w.U8(c.blue);
        }
    }
    w.bytes.insert(w.bytes.end(), image.pixels.begin(), image.pixels.end());
}

bool GetImage(Reader& r, Image* image, std::string* why) {
    std::uint16_t width, height;
    std::uint8_t bits;
    if (!r.U16(&width) || !r.U16(&height) || !r.U8(&bits)) {
        *why = "truncated picture header";
        return false;
    }
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
        *why = "picture size out of range";
        return false;
    }
    image->width = width;
    image->height = height;
    std::size_t count = std::size_t(width) * height;
    if (bits == 8) {
        std::uint16_t colours;
        if (!r.U16(&colours) || colours == 0 || colours > 256) {
            *why = "bad palette size";
            return false;
        }
        image->paletted = true;
        image->palette.resize(colours);
        for (ImageColour& c : image->palette)
            if (!r.U8(&c.red) || !r.U8(&c.green) || !r.U8(&c.blue)) {
                *why = "truncated palette";
                return false;
            }
    } else if (bits == 24) {
        image->paletted = false;
        // One byte per pixel with a palette, three without: a 4 by 2 picture takes 8 or 24 bytes.
        // The file stores no pixel length, so this product is the only source for it.
        count *= 3;
    } else {
        *why = "bad picture format";
        return false;
    }
    if (!r.Bytes(count, &image->pixels)) {
        *why = "truncated pixels";
        return false;
    }
    return ValidateImage(*image, why);
}

// Runs body over the payload, puts what in front of its reason, and requires that every byte was
// used. body gets a local string, so it can write a reason even when error is null.
template <typename T>
bool Decode(const std::vector<std::uint8_t>& payload, const char* what, std::string* error,
            T&& body) {
    Reader r(payload.data(), payload.size());
    std::string why;
    if (!body(r, &why)) {
        if (error) *error = std::string(what) + ": " + why;
        return false;
    }
    if (r.Left() != 0) {
        if (error) *error = std::string(what) + ": unexpected bytes at the end";
        return false;
    }
    return true;
}

} // namespace

// Materials come before the clump tree because polygons refer to them by position, and DecodeModel
// needs their number to check those references.
std::vector<std::uint8_t> EncodeModel(const ModelDesc& model) {
    Writer w;
    w.U32(std::uint32_t(model.materials.size()));
    for (const ModelMaterial& m : model.materials) {
        for (float f :
             {m.colour[0], m.colour[1], m.colour[2], m.ambient, m.diffuse, m.specular, m.opacity})
            w.F32(f);
        w.U32(std::uint32_t(m.option));
        w.Name(m.texture);
        w.Name(m.mask);
    }
    PutClump(w, model.root);
    return w.bytes;
}

// Builds into a local and moves it out only on success, so a failed call leaves *model as it was.
bool DecodeModel(const std::vector<std::uint8_t>& payload, ModelDesc* model, std::string* error) {
    ModelDesc result;
    bool ok = Decode(payload, "clump chunk", error, [&](Reader& r, std::string* why) {
        std::uint32_t count;
        // The smallest material is 34 bytes: seven floats (28), the option (4) and two empty names
        // of one length byte each.
        if (!r.U32(&count) || count > std::uint32_t(kMaxMaterials) || count > r.Left() / 34) {
            *why = "bad material count";
            return false;
        }
        result.materials.resize(count);
        for (ModelMaterial& m : result.materials) {
            if (!r.F32(&m.colour[0]) || !r.F32(&m.colour[1]) || !r.F32(&m.colour[2]) ||
                !r.F32(&m.ambient) || !r.F32(&m.diffuse) || !r.F32(&m.specular) ||
                !r.F32(&m.opacity) || !r.I32(&m.option) || !r.Name(&m.texture) ||
                !r.Name(&m.mask)) {
                *why = "bad material";
                return false;
            }
        }
        int clumps = 0;
        return GetClump(r, &result.root, 1, &clumps, result.materials.size(), why) &&
               ValidateModel(result, why);
    });
    if (ok) *model = std::move(result);
    return ok;
}

std::vector<std::uint8_t> EncodeTexture(const TextureDesc& texture) {
    Writer w;
    w.Name(texture.name);
    w.U16(std::uint16_t(texture.frames));
    PutImage(w, texture.image);
    // The mask is optional and a width of 0 stands for none. The flag byte tells DecodeTexture
    // whether a second picture follows.
    w.U8(texture.mask.width > 0 ? 1 : 0);
    if (texture.mask.width > 0) PutImage(w, texture.mask);
    return w.bytes;
}

bool DecodeTexture(const std::vector<std::uint8_t>& payload, TextureDesc* texture,
                   std::string* error) {
    TextureDesc result;
    bool ok = Decode(payload, "texture chunk", error, [&](Reader& r, std::string* why) {
        std::uint16_t frames;
        std::uint8_t hasMask;
        if (!r.Name(&result.name) || result.name.empty() || !r.U16(&frames)) {
            *why = "bad texture header";
            return false;
        }
        if (!GetImage(r, &result.image, why)) return false;
        // Frames must share the height evenly: 128 rows split into 4 frames of 32, but not into 3.
        // The test waits until here because the height comes after the frame count. Zero is ruled
        // out first, as % by 0 is undefined.
        if (frames == 0 || result.image.height % frames != 0) {
            *why = "frame count does not divide the picture";
            return false;
        }
        result.frames = frames;
        if (!r.U8(&hasMask) || hasMask > 1) {
            *why = "bad mask flag";
            return false;
        }
        return hasMask == 0 || GetImage(r, &result.mask, why);
    });
    if (ok) *texture = std::move(result);
    return ok;
}

std::vector<std::uint8_t> EncodeRaster(const Image& image) {
    Writer w;
    PutImage(w, image);
    return w.bytes;
}

bool DecodeRaster(const std::vector<std::uint8_t>& payload, Image* image, std::string* error) {
    Image result;
    bool ok = Decode(payload, "raster chunk", error,
                     [&](Reader& r, std::string* why) { return GetImage(r, &result, why); });
    if (ok) *image = std::move(result);
    return ok;
}

std::vector<std::uint8_t> EncodeChunkFile(const std::vector<Chunk>& chunks) {
    Writer w;
    w.U32(kMagic);
    w.U32(kVersion);
    w.U32(std::uint32_t(chunks.size()));
    for (const Chunk& chunk : chunks) {
        w.U32(chunk.id);
        w.U32(std::uint32_t(chunk.payload.size()));
        w.bytes.insert(w.bytes.end(), chunk.payload.begin(), chunk.payload.end());
    }
    return w.bytes;
}

// Splits the file into chunks and copies their payloads without decoding them. *chunks is replaced
// only after the whole file has passed. A file with no chunks is valid: a 12-byte header with
// count 0.
bool ParseChunkFile(const std::uint8_t* data, std::size_t size, std::vector<Chunk>* chunks,
                    std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = std::string("chunk file: ") + why;
        return false;
    };
    Reader r(data, size);
    std::uint32_t magic, version, count;
    if (!r.U32(&magic)) return fail("truncated header");
    if (magic != kMagic) return fail("not a chunk file");
    if (!r.U32(&version) || !r.U32(&count)) return fail("truncated header");
    if (version != kVersion) return fail("unknown version");
    // Each chunk needs 8 bytes for id and size even when its payload is empty, so 3 chunks need at
    // least 24 more bytes.
    if (count > kMaxChunks || count > r.Left() / 8) return fail("bad chunk count");
    std::vector<Chunk> result(count);
    for (Chunk& chunk : result) {
        std::uint32_t length;
        if (!r.U32(&chunk.id) || !r.U32(&length)) return fail("truncated chunk header");
        if (!r.Bytes(length, &chunk.payload)) return fail("chunk runs past the end of the file");
    }
    if (r.Left() != 0) return fail("unexpected bytes at the end");
    *chunks = std::move(result);
    return true;
}

bool WriteChunkFile(const std::string& path, const std::vector<Chunk>& chunks, std::string* error) {
    std::vector<std::uint8_t> bytes = EncodeChunkFile(chunks);
    return WriteFileAtomically(path, bytes.data(), bytes.size(), error);
}

} // namespace port::rwl
