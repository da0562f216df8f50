// Clumps: parts with tags, attached child clumps, transforms, vertices, polygons, building.
#include "port/rwl/objects.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace port::rwl {

// Multiply applies its left operand first: a point goes through the transform, then the joint,
// then whatever WorldMatrix adds from the parents.
Mat4 LocalMatrix(const RwlClump* clump) {
    return Multiply(clump->transform, clump->joint);
}

Mat4 WorldMatrix(const RwlClump* clump) {
    Mat4 m = LocalMatrix(clump);
    for (const RwlClump* p = clump->parent; p; p = p->parent) m = Multiply(m, LocalMatrix(p));
    return m;
}

namespace {

std::atomic<int> gLiveClumps{0};

// Takes the clump out of the one list that holds it and clears its own side of the link. isPart
// has to be read before it is reset, since it picks the list.
void Detach(RwlClump* clump) {
    RwlClump* parent = clump->parent;
    if (!parent) return;
    auto& list = clump->isPart ? parent->parts : parent->children;
    list.erase(std::remove(list.begin(), list.end(), clump), list.end());
    clump->parent = nullptr;
    clump->isPart = false;
}

// Frees a clump with its parts but not its attached children. The parent's list is left alone:
// RwlDestroyClump detaches the top clump first, and a Detach inside the parts loop would erase
// from the list being walked.
void FreeTree(RwlClump* clump) {
    RwlRemoveClumpFromScene(clump); // a part may have been put in a scene of its own
    for (RwlClump* child : clump->children) child->parent = nullptr; // not ours to free
    for (RwlClump* part : clump->parts) FreeTree(part);
    for (RwlPolygon& polygon : clump->polygons) ReleaseMaterial(polygon.material);
    delete clump;
}

// Deep copy of geometry and parts. Attached children, the data pointer and the top clump's parent
// are not copied.
RwlClump* CopyTree(const RwlClump* source) {
    auto* copy = new RwlClump;
    copy->tag = source->tag;
    copy->flags = source->flags;
    copy->transform = source->transform;
    copy->joint = source->joint;
    copy->vertices = source->vertices;
    copy->polygons = source->polygons;
    // The polygons were copied with their material pointers, so each copy needs a reference of its
    // own; FreeTree releases one per polygon.
    for (RwlPolygon& polygon : copy->polygons)
        if (polygon.material) ++polygon.material->references;
    for (const RwlClump* part : source->parts) {
        RwlClump* p = CopyTree(part);
        p->parent = copy;
        p->isPart = true;
        copy->parts.push_back(p);
    }
    return copy;
}

// Visits the clump, then its parts depth first, and skips attached children. There is no early
// exit, so callers that want one keep a flag.
template <typename F> void ForTree(RwlClump* clump, F&& f) {
    f(clump);
    for (RwlClump* part : clump->parts) ForTree(part, f);
}

// Vertex numbers start at 1 in the public calls, so with 3 vertices 1 to 3 pass and 0 fails. Users
// subtract 1 to index the vector.
bool ValidVertex(const RwlClump* clump, int vertex) {
    return clump && vertex >= 1 && std::size_t(vertex) <= clump->vertices.size();
}

} // namespace

RwlClump::RwlClump() {
    gLiveClumps.fetch_add(1, std::memory_order_relaxed);
}

RwlClump::~RwlClump() {
    gLiveClumps.fetch_sub(1, std::memory_order_relaxed);
}

int RwlGetLiveClumpCount() {
    return gLiveClumps.load(std::memory_order_relaxed);
}

void RwlDestroyClump(RwlClump* clump) {
    if (!clump) return;
    Detach(clump);
    FreeTree(clump);
}

RwlClump* RwlDuplicateClump(const RwlClump* clump) {
    return clump ? CopyTree(clump) : nullptr;
}

RwlClump* RwlAddChildClump(RwlClump* parent, RwlClump* child) {
    if (!parent || !child || parent == child) return nullptr;
    // Walks up from the new parent. If B is attached to A, adding A to B finds A here and fails
    // before anything has changed; a loop would make WorldMatrix run forever.
    for (const RwlClump* p = parent; p; p = p->parent)
        if (p == child) return nullptr; // would make a cycle
    RwlRemoveClumpFromScene(child);
    // A part that is attached this way stops being a part, so its old owner no longer frees it.
    Detach(child);
    child->parent = parent;
    child->isPart = false;
    parent->children.push_back(child);
    return child;
}

RwlClump* RwlRemoveChildClump(RwlClump* child) {
    if (!child || !child->parent || child->isPart) return child;
    Detach(child);
    return child;
}

RwlClump* RwlGetClumpParent(const RwlClump* clump) {
    return clump ? clump->parent : nullptr;
}

RwlClump* RwlSetClumpFlags(RwlClump* clump, int flags) {
    if (clump) clump->flags = flags;
    return clump;
}

// The clump only stores this pointer and doesn't free it on destruction.
RwlClump* RwlSetClumpData(RwlClump* clump, void* data) {
    if (clump) clump->data = data;
    return clump;
}
void* RwlGetClumpData(const RwlClump* clump) {
    return clump ? clump->data : nullptr;
}
std::int32_t RwlGetClumpTag(const RwlClump* clump) {
    return clump ? clump->tag : 0;
}
RwlClump* RwlSetClumpTag(RwlClump* clump, std::int32_t tag) {
    if (clump) clump->tag = tag;
    return clump;
}

RwlClump* RwlFindTaggedClump(RwlClump* clump, std::int32_t tag) {
    if (!clump) return nullptr;
    RwlClump* found = nullptr;
    ForTree(clump, [&](RwlClump* c) {
        if (!found && c != clump && c->tag == tag) found = c;
    });
    return found;
}

RwlClump* RwlForEachClumpPart(RwlClump* clump, RwlClumpCallback callback, void* data) {
    if (!clump || !callback) return clump;
    // The parts are listed before the first call, so a callback can change the part lists without
    // upsetting the walk. It must not destroy a part that is still to come.
    std::vector<RwlClump*> parts;
    ForTree(clump, [&](RwlClump* c) {
        if (c != clump) parts.push_back(c);
    });
    for (RwlClump* part : parts)
        if (!callback(part, data)) break;
    return clump;
}

int RwlGetClumpPartCount(const RwlClump* clump) {
    if (!clump) return 0;
    int count = 0;
    ForTree(const_cast<RwlClump*>(clump), [&](RwlClump*) { ++count; });
    // ForTree counted the clump itself: two parts, one with a part of its own, give 4 - 1 = 3.
    return count - 1;
}

RwlMatrix* RwlGetClumpMatrix(const RwlClump* clump, RwlMatrix* out) {
    if (!clump || !out) return nullptr;
    out->value = clump->transform;
    return out;
}

RwlMatrix* RwlGetClumpWorldMatrix(const RwlClump* clump, RwlMatrix* out) {
    if (!clump || !out) return nullptr;
    out->value = WorldMatrix(clump);
    return out;
}

namespace {
// field picks transform or joint. Pre-concatenation puts the new matrix on the left, so it acts
// before the current one; post-concatenation makes it act after. Other modes replace.
RwlClump* Transform(RwlClump* clump, Mat4 RwlClump::*field, const RwlMatrix* matrix, int mode) {
    if (!clump || !matrix) return nullptr;
    Mat4& m = clump->*field;
    if (mode == kRwlPreConcat)
        m = Multiply(matrix->value, m);
    else if (mode == kRwlPostConcat)
        m = Multiply(m, matrix->value);
    else
        m = matrix->value;
    return clump;
}
} // namespace

RwlClump* RwlTransformClump(RwlClump* clump, const RwlMatrix* matrix, int mode) {
    return Transform(clump, &RwlClump::transform, matrix, mode);
}
RwlClump* RwlTransformClumpJoint(RwlClump* clump, const RwlMatrix* matrix, int mode) {
    return Transform(clump, &RwlClump::joint, matrix, mode);
}

int RwlGetClumpVertexCount(const RwlClump* clump) {
    return clump ? int(clump->vertices.size()) : 0;
}

RwlV3d* RwlGetClumpVertex(const RwlClump* clump, int vertex, RwlV3d* out) {
    if (!ValidVertex(clump, vertex) || !out) return nullptr;
    *out = clump->vertices[std::size_t(vertex - 1)].position;
    return out;
}

RwlClump* RwlSetClumpVertex(RwlClump* clump, int vertex, const RwlV3d* position) {
    if (!ValidVertex(clump, vertex) || !position) return nullptr;
    clump->vertices[std::size_t(vertex - 1)].position = *position;
    return clump;
}

RwlClump* RwlSetClumpVertexUv(RwlClump* clump, int vertex, float u, float v) {
    if (!ValidVertex(clump, vertex)) return nullptr;
    clump->vertices[std::size_t(vertex - 1)].u = u;
    clump->vertices[std::size_t(vertex - 1)].v = v;
    return clump;
}

int RwlGetClumpVertexUv(const RwlClump* clump, int vertex, float* u, float* v) {
    if (!ValidVertex(clump, vertex)) return 0;
    if (u) *u = clump->vertices[std::size_t(vertex - 1)].u;
    if (v) *v = clump->vertices[std::size_t(vertex - 1)].v;
    return 1;
}

int RwlGetClumpPolygonCount(const RwlClump* clump) {
    if (!clump) return 0;
    int count = 0;
    ForTree(const_cast<RwlClump*>(clump), [&](RwlClump* c) { count += int(c->polygons.size()); });
    return count;
}

int RwlGetClumpBoundingBox(const RwlClump* clump, RwlV3d* minimum, RwlV3d* maximum) {
    if (!clump || !minimum || !maximum) return 0;
    // In the clump's own space: every part's vertices through the transforms below the clump.
    bool any = false;
    RwlV3d lo{0, 0, 0}, hi{0, 0, 0};
    // The lambda can't name itself, so it receives itself as self. Starting from the identity
    // leaves the clump's own transform and joint out of the box; each part's local matrix acts
    // before those above it.
    auto visit = [&](auto&& self, const RwlClump* c, const Mat4& toClump) -> void {
        for (const Vertex& v : c->vertices) {
            RwlV3d p = TransformPoint(toClump, v.position);
            if (!any) {
                // The first point seeds both corners. Starting from 0, vertices at x = 5 and 7
                // would give 0 to 7 in place of 5 to 7.
                lo = hi = p;
                any = true;
            }
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        for (const RwlClump* part : c->parts)
            self(self, part, Multiply(LocalMatrix(part), toClump));
    };
    visit(visit, clump, Mat4::Identity());
    if (!any) return 0;
    *minimum = lo;
    *maximum = hi;
    return 1;
}

RwlClump* RwlForAllClumpPolygons(RwlClump* clump, RwlPolygonCallback callback, void* data) {
    if (!clump || !callback) return clump;
    bool stop = false;
    ForTree(clump, [&](RwlClump* c) {
        for (RwlPolygon& polygon : c->polygons) {
            if (stop) return;
            if (!callback(&polygon, data)) stop = true;
        }
    });
    return clump;
}

RwlPolygon* RwlSetPolygonMaterial(RwlPolygon* polygon, RwlMaterial* material) {
    if (!polygon) return nullptr;
    AssignMaterial(&polygon->material, material);
    return polygon;
}

RwlMaterial* RwlGetPolygonMaterial(const RwlPolygon* polygon) {
    return polygon ? polygon->material : nullptr;
}

// --- immediate building

namespace {

// State of the one clump being built, shared by all the build calls. A non-null clump means
// building is open and material is set, which CurrentFaceMaterial relies on.
struct Builder {
    int depth = 0; // modelling blocks open
    RwlClump* clump = nullptr;
    RwlMaterial* material = nullptr; // the current build material
    RwlMaterial* snapshot = nullptr; // the copy that the last faces took
    float faceValue = 1.0f;
    int mode = 0;
    int switchValue = 0;
};
Builder gBuilder;

// Decides whether faces can share a copy. A material property missing from this list would not
// start a new one when it changes.
bool SameMaterial(const RwlMaterial& a, const RwlMaterial& b) {
    return a.colour[0] == b.colour[0] && a.colour[1] == b.colour[1] && a.colour[2] == b.colour[2] &&
           a.ambient == b.ambient && a.diffuse == b.diffuse && a.specular == b.specular &&
           a.opacity == b.opacity && a.option == b.option && a.texture == b.texture;
}

// Gives faces a frozen copy, so later changes to the build material don't reach them. Only the
// latest copy is compared: red, red, blue takes 2 copies, but red, blue, red takes 3. The release
// drops just the builder's reference.
RwlMaterial* CurrentFaceMaterial() {
    Builder& b = gBuilder;
    if (!b.snapshot || !SameMaterial(*b.snapshot, *b.material)) {
        ReleaseMaterial(b.snapshot);
        b.snapshot = RwlDuplicateMaterial(b.material);
    }
    return b.snapshot;
}

// Turns 1-based vertex numbers into 0-based indexes: {1, 2, 3} is stored as 0, 1, 2. Returns the
// new polygon's 1-based number, or 0 with nothing added when no clump is open or a vertex doesn't
// exist yet.
int AddFace(std::initializer_list<int> vertices) {
    Builder& b = gBuilder;
    if (!b.clump) return 0;
    RwlPolygon polygon;
    polygon.count = std::uint8_t(vertices.size());
    int i = 0;
    for (int v : vertices) {
        if (v < 1 || std::size_t(v) > b.clump->vertices.size()) return 0;
        polygon.index[i++] = std::uint16_t(v - 1);
    }
    polygon.faceValue = b.faceValue;
    AssignMaterial(&polygon.material, CurrentFaceMaterial());
    b.clump->polygons.push_back(polygon);
    return int(b.clump->polygons.size());
}

} // namespace

int RwlBeginModelling() {
    ++gBuilder.depth;
    return 1;
}

int RwlEndModelling() {
    if (gBuilder.depth > 0) --gBuilder.depth;
    return 1;
}

int RwlBeginClump() {
    Builder& b = gBuilder;
    if (b.clump) RwlDestroyClump(b.clump);
    b.clump = new RwlClump;
    ReleaseMaterial(b.material);
    ReleaseMaterial(b.snapshot);
    b.snapshot = nullptr;
    b.material = RwlCreateMaterial();
    b.faceValue = 1.0f;
    b.mode = 0;
    b.switchValue = 0;
    return 1;
}

// Hands the clump to the caller, who must destroy it; a second call returns null. Polygons keep
// their materials through their own references.
RwlClump* RwlEndClump() {
    Builder& b = gBuilder;
    RwlClump* clump = b.clump;
    b.clump = nullptr;
    ReleaseMaterial(b.snapshot);
    ReleaseMaterial(b.material);
    b.snapshot = b.material = nullptr;
    return clump;
}

int RwlSetBuildSwitch(int value) {
    gBuilder.switchValue = value;
    return 1;
}
int RwlSetBuildMode(int mode) {
    gBuilder.mode = mode;
    return 1;
}
int RwlSetBuildFaceValue(float value) {
    gBuilder.faceValue = value;
    return 1;
}
// Affects only faces added afterwards: the next AddFace sees the difference and takes a new copy.
int RwlSetBuildColour(float red, float green, float blue) {
    return RwlSetMaterialColour(gBuilder.material, red, green, blue) ? 1 : 0;
}
int RwlSetBuildSurface(float ambient, float diffuse, float specular) {
    return RwlSetMaterialSurface(gBuilder.material, ambient, diffuse, specular) ? 1 : 0;
}
int RwlSetBuildOpacity(float opacity) {
    return RwlSetMaterialOpacity(gBuilder.material, opacity) ? 1 : 0;
}
// The pointer is borrowed: the builder releases its reference in RwlEndClump or at the next
// RwlBeginClump.
RwlMaterial* RwlGetBuildMaterial() {
    return gBuilder.clump ? gBuilder.material : nullptr;
}

int RwlAddBuildVertex(float x, float y, float z) {
    return RwlAddBuildVertexUv(x, y, z, 0, 0, 0);
}

int RwlAddBuildVertexUv(float x, float y, float z, float u, float v, int /*flags*/) {
    Builder& b = gBuilder;
    // Polygon indexes are 16 bits wide, and at this limit the highest index is 65534.
    if (!b.clump || b.clump->vertices.size() >= 65535) return 0;
    b.clump->vertices.push_back({{x, y, z}, u, v});
    return int(b.clump->vertices.size());
}

int RwlAddBuildTriangle(int v1, int v2, int v3) {
    return AddFace({v1, v2, v3});
}
int RwlAddBuildQuad(int v1, int v2, int v3, int v4) {
    return AddFace({v1, v2, v3, v4});
}

} // namespace port::rwl
