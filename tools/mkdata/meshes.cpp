/*
 * Builds simple solids as vertices and polygons of a model clump, and writes a finished model as
 * text and as binary chunk files. The shapes first append their vertices, keep the indices they
 * get back, and then join them through Face, which works out the polygon's brightness from the
 * stored positions; so vertices must exist before a face names them. Vertex indices count from 0
 * within one clump, while material indices hold for the whole model, parts included. A Mesh holds
 * just pointers, so the model must outlive it.
 */
#include "meshes.h"

#include "platform/core/floatMath.h"
#include "port/rwl/rwl.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace mkdata {

namespace {

P3 Sub(const P3& a, const P3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// Right-handed: x cross y gives z. The outward side of a counter-clockwise polygon depends on
// this.
P3 Cross(const P3& a, const P3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A vector of almost no length gives straight up instead of a division by zero, so a degenerate
// polygon is lit like a top face.
P3 Unit(const P3& v) {
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 1e-9f ? P3{v.x / l, v.y / l, v.z / l} : P3{0, 0, 1};
}

// Perpendicular unit vectors to an axis.
void Basis(const P3& axis, P3* u, P3* v) {
    // The helper must not be parallel to the axis, or the cross product vanishes; near the z axis
    // x takes over. The axis must be a unit vector. For axis z this gives u = (0,1,0) and v =
    // (-1,0,0), so turning from u to v runs counter-clockwise about the axis.
    P3 helper = std::fabs(axis.z) < 0.9f ? P3{0, 0, 1} : P3{1, 0, 0};
    *u = Unit(Cross(axis, helper));
    *v = Unit(Cross(axis, *u));
}

} // namespace

int Mesh::Material(const Rgb& colour, const std::string& texture, float opacity) {
    port::rwl::ModelMaterial m;
    m.colour[0] = float(colour.r) / 255.0f;
    m.colour[1] = float(colour.g) / 255.0f;
    m.colour[2] = float(colour.b) / 255.0f;
    m.texture = texture;
    m.opacity = opacity;
    // Appended without looking for an equal material, so callers keep the index and reuse it.
    model_->materials.push_back(m);
    return int(model_->materials.size()) - 1;
}

Mesh Mesh::Part(int tag, const P3& at) {
    // Meshes of sibling parts point into this vector: it must never move (at most 16 parts).
    if (clump_->parts.capacity() < 16) clump_->parts.reserve(16);
    // With 16 parts present no new one is made: the returned mesh adds to this clump itself, and
    // the tag and position go unused.
    if (clump_->parts.size() >= 16) return Mesh(model_, clump_);
    clump_->parts.emplace_back();
    port::rwl::ModelClump& part = clump_->parts.back();
    part.tag = tag;
    // Elements 12 to 14 are the translation, so shapes added to the part are placed relative to
    // this point.
    part.transform[12] = at.x;
    part.transform[13] = at.y;
    part.transform[14] = at.z;
    return Mesh(model_, &part);
}

int Mesh::Vertex(const P3& p, float u, float v) {
    clump_->vertices.push_back({p.x, p.y, p.z, u, v});
    return int(clump_->vertices.size()) - 1;
}

// Ranges from 0.5 for a polygon turned away from the light to 1.0 for one facing it. A top face
// has d = 0.82 and gets about 0.91. The normal is taken in the clump's own space.
float Mesh::Light(const P3& a, const P3& b, const P3& c) const {
    P3 n = Unit(Cross(Sub(b, a), Sub(c, a)));
    const P3 light = Unit({0.35f, -0.45f, 0.82f});
    float d = n.x * light.x + n.y * light.y + n.z * light.z;
    return 0.5f + 0.5f * std::max(0.0f, d);
}

// A negative d makes a triangle. The light comes from the first three corners, so a quad should be
// flat.
void Mesh::Face(int a, int b, int c, int d, int material, bool twoSided) {
    auto at = [&](int i) {
        const auto& v = clump_->vertices[std::size_t(i)];
        return P3{v.x, v.y, v.z};
    };
    port::rwl::ModelPolygon p;
    p.count = d < 0 ? 3 : 4;
    p.index[0] = a, p.index[1] = b, p.index[2] = c, p.index[3] = d < 0 ? 0 : d;
    p.material = material;
    p.faceValue = Light(at(a), at(b), at(c));
    clump_->polygons.push_back(p);
    if (twoSided) {
        // The back is the same polygon in reverse order, 0 1 2 3 becoming 3 2 1 0, so that its
        // normal turns round; it is lit anew because it faces the other way.
        port::rwl::ModelPolygon back = p;
        if (d < 0)
            back.index[0] = c, back.index[2] = a;
        else
            back.index[0] = d, back.index[1] = c, back.index[2] = b, back.index[3] = a;
        back.faceValue = Light(at(back.index[0]), at(back.index[1]), at(back.index[2]));
        clump_->polygons.push_back(back);
    }
}

void Mesh::Triangle(int a, int b, int c, int material, bool twoSided) {
    Face(a, b, c, -1, material, twoSided);
}

void Mesh::Box(const P3& c, const P3& s, int material) {
    float x0 = c.x - s.x / 2, x1 = c.x + s.x / 2, y0 = c.y - s.y / 2, y1 = c.y + s.y / 2,
          z0 = c.z - s.z / 2, z1 = c.z + s.z / 2;
    int v[8];
    // The bits of i pick the corner: 1 for high x, 2 for high y, 4 for high z. So v[5] is high x,
    // low y, high z.
    for (int i = 0; i < 8; ++i)
        v[i] = Vertex({(i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0});
    Face(v[4], v[5], v[7], v[6], material); // top
    Face(v[0], v[2], v[3], v[1], material); // bottom
    Face(v[0], v[1], v[5], v[4], material); // -y
    Face(v[3], v[2], v[6], v[7], material); // +y
    Face(v[2], v[0], v[4], v[6], material); // -x
    Face(v[1], v[3], v[7], v[5], material); // +x
}

void Mesh::Tube(const P3& a, const P3& b, float r0, float r1, int sides, int material, bool caps) {
    P3 axis = Unit(Sub(b, a)), u, w;
    Basis(axis, &u, &w);
    // The rings are interleaved: from first on, even offsets lie at a and odd ones at b. Side i
    // uses first + 2i and first + 2i + 1.
    int first = int(clump_->vertices.size());
    for (int i = 0; i < sides; ++i) {
        float t = float(i) / float(sides) * 6.2831853f, cs = std::cos(t), sn = std::sin(t);
        P3 d{u.x * cs + w.x * sn, u.y * cs + w.y * sn, u.z * cs + w.z * sn};
        Vertex({a.x + d.x * r0, a.y + d.y * r0, a.z + d.z * r0});
        Vertex({b.x + d.x * r1, b.y + d.y * r1, b.z + d.z * r1});
    }
    for (int i = 0; i < sides; ++i) {
        int j = (i + 1) % sides;
        int a0 = first + 2 * i, b0 = a0 + 1, a1 = first + 2 * j, b1 = a1 + 1;
        // A radius of 0 draws that ring together into one point, where a quad would have two equal
        // corners, so the side becomes a triangle.
        if (r1 <= 0.0f)
            Triangle(a0, a1, b0, material);
        else if (r0 <= 0.0f)
            Triangle(a0, b1, b0, material);
        else
            Face(a0, a1, b1, b0, material);
    }
    if (!caps) return;
    // Caps as fans from a centre vertex.
    if (r0 > 0.0f) {
        // This cap runs against the ring's direction so that it faces away from b; the one at b
        // runs with it.
        int centre = Vertex(a);
        for (int i = 0; i < sides; ++i)
            Triangle(centre, first + 2 * ((i + 1) % sides), first + 2 * i, material);
    }
    if (r1 > 0.0f) {
        int centre = Vertex(b);
        for (int i = 0; i < sides; ++i)
            Triangle(centre, first + 2 * i + 1, first + 2 * ((i + 1) % sides) + 1, material);
    }
}

void Mesh::Sphere(const P3& c, float radius, int rings, int segments, int material) {
    int first = int(clump_->vertices.size());
    // There are rings + 1 rows of segments vertices. The first and last rows lie wholly at the
    // poles, so the bands touching them are made of triangles. With 4 rings and 8 segments that is
    // 40 vertices.
    for (int r = 0; r <= rings; ++r) {
        float phi = float(r) / float(rings) * kPi;
        for (int s = 0; s < segments; ++s) {
            float theta = float(s) / float(segments) * 6.2831853f;
            Vertex({c.x + radius * std::sin(phi) * std::cos(theta),
                    c.y + radius * std::sin(phi) * std::sin(theta), c.z + radius * std::cos(phi)});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            int s1 = (s + 1) % segments;
            int a = first + r * segments + s, b = first + r * segments + s1;
            int c2 = first + (r + 1) * segments + s1, d = first + (r + 1) * segments + s;
            if (r == 0)
                Triangle(a, d, c2, material);
            else if (r == rings - 1)
                Triangle(a, d, b, material);
            else
                Face(a, d, c2, b, material);
        }
}

void Mesh::Disc(const P3& c, float rx, float ry, int sides, int material) {
    int centre = Vertex(c, 0.5f, 0.5f);
    int first = int(clump_->vertices.size());
    for (int i = 0; i < sides; ++i) {
        float t = float(i) / float(sides) * 6.2831853f;
        // The v coordinate falls as y rises, as in Panel, so the texture's v = 0 edge lies towards
        // +y.
        Vertex({c.x + rx * std::cos(t), c.y + ry * std::sin(t), c.z}, 0.5f + 0.5f * std::cos(t),
               0.5f - 0.5f * std::sin(t));
    }
    for (int i = 0; i < sides; ++i) Triangle(centre, first + i, first + (i + 1) % sides, material);
}

void Mesh::Panel(const P3& a, const P3& b, const P3& c, const P3& d, int material, float u,
                 bool twoSided) {
    int va = Vertex(a, 0, 1), vb = Vertex(b, u, 1), vc = Vertex(c, u, 0), vd = Vertex(d, 0, 0);
    Face(va, vb, vc, vd, material, twoSided);
}

bool WriteModelFiles(const std::string& dataDir, const std::string& name,
                     const port::rwl::ModelDesc& model, std::string* error) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const std::string text = dataDir + "/data/models/" + lower;
    if (!MakeParent(text, error) || !port::rwl::WriteTextModel(text, model, error)) return false;
    // "rkt3cuM.rwx" becomes "rkt3cum.rwx" for the text file and "rkt3cum.rwb" for the chunk files.
    // Both binary directories get the same encoded chunk.
    std::string base = lower.substr(0, lower.find('.'));
    std::vector<port::rwl::Chunk> chunks{
        {port::rwl::kRwlChunkClump, port::rwl::EncodeModel(model)}};
    for (const char* dir : {"/data/models/binary8/", "/data/models/binary16/"}) {
        const std::string path = dataDir + dir + base + ".rwb";
        if (!MakeParent(path, error) || !port::rwl::WriteChunkFile(path, chunks, error))
            return false;
    }
    return true;
}

} // namespace mkdata
