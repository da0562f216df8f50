// Scenes, lights, cameras and the render pipeline: transform, cull, sort back to front,
// clip, project and rasterize.
#include "port/rwl/bandPool.h"
#include "port/rwl/draw.h"
#include "port/rwl/objects.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace port::rwl {

// --- scenes and lights

namespace {

// Takes a clump or a light out of its scene's list of them.
template <class Member>
Member* TakeOutOfScene(Member* member, std::vector<Member*> RwlScene::*list) {
    if (!member || !member->scene) return member;
    auto& members = member->scene->*list;
    members.erase(std::remove(members.begin(), members.end(), member), members.end());
    member->scene = nullptr;
    return member;
}

} // namespace

RwlScene* RwlCreateScene() {
    return new RwlScene;
}

void RwlDestroyScene(RwlScene* scene) {
    if (!scene) return;
    for (RwlClump* clump : scene->clumps) clump->scene = nullptr;
    for (RwlLight* light : scene->lights) light->scene = nullptr;
    delete scene;
}

RwlScene* RwlAddClumpToScene(RwlScene* scene, RwlClump* clump) {
    if (!scene || !clump) return nullptr;
    if (clump->scene == scene) return scene;
    RwlRemoveClumpFromScene(clump);
    clump->scene = scene;
    scene->clumps.push_back(clump);
    return scene;
}

RwlClump* RwlRemoveClumpFromScene(RwlClump* clump) {
    return TakeOutOfScene(clump, &RwlScene::clumps);
}

int RwlGetSceneClumpCount(const RwlScene* scene) {
    return scene ? int(scene->clumps.size()) : 0;
}

RwlLight* RwlCreateLight() {
    return new RwlLight;
}

void RwlDestroyLight(RwlLight* light) {
    RwlRemoveLightFromScene(light);
    delete light;
}

RwlScene* RwlAddLightToScene(RwlScene* scene, RwlLight* light) {
    if (!scene || !light) return nullptr;
    RwlRemoveLightFromScene(light);
    light->scene = scene;
    scene->lights.push_back(light);
    return scene;
}

RwlLight* RwlRemoveLightFromScene(RwlLight* light) {
    return TakeOutOfScene(light, &RwlScene::lights);
}

// --- cameras

namespace {

RwlV3d Cross(const RwlV3d& a, const RwlV3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const RwlV3d& a, const RwlV3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
RwlV3d Sub(const RwlV3d& a, const RwlV3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
RwlV3d Scale(const RwlV3d& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
bool Normalised(RwlV3d* v) {
    float length = std::sqrt(Dot(*v, *v));
    if (!(length > 1e-12f)) return false;
    *v = Scale(*v, 1.0f / length);
    return true;
}

// Keeps forward as given and makes up and right an orthonormal frame with it.
void Orthonormalise(RwlCamera* c, RwlV3d upReference) {
    RwlV3d right = Cross(c->lookAt, upReference);
    if (!Normalised(&right)) {
        // Up along the view: keep the previous right as far as it stays square to the view.
        right = Sub(c->lookRight, Scale(c->lookAt, Dot(c->lookRight, c->lookAt)));
        if (!Normalised(&right)) {
            const RwlV3d& f = c->lookAt;
            right = std::fabs(f.x) < 0.9f ? Cross(f, RwlV3d{1, 0, 0}) : Cross(f, RwlV3d{0, 1, 0});
            Normalised(&right);
        }
    }
    c->lookRight = right;
    c->lookUp = Cross(right, c->lookAt);
    Normalised(&c->lookUp);
}

} // namespace

RwlCamera* RwlCreateCamera(int width, int height, RwlRaster* raster) {
    if (width <= 0 || height <= 0) return nullptr;
    RefreshFormat();
    auto* c = new RwlCamera;
    if (raster) {
        ++raster->references;
        c->raster = raster;
    } else {
        c->raster = RwlCreateRaster(width, height, TheSession().depth);
        if (!c->raster) {
            delete c;
            return nullptr;
        }
    }
    c->viewport = {0, 0, width, height};
    c->windowWidth = 1.0f;
    c->windowHeight = float(height) / float(width);
    c->outputWidth = width;
    c->outputHeight = height;
    c->lookAt = {0, 1, 0};
    c->lookUp = {0, 0, 1};
    c->lookRight = Cross(c->lookAt, c->lookUp);
    return c;
}

void RwlDestroyCamera(RwlCamera* camera) {
    if (!camera) return;
    FlushCameraClear();
    if (TheSession().current == camera) TheSession().current = nullptr;
    ReleaseRaster(camera->raster);
    ReleaseRaster(camera->backdrop);
    delete camera;
}

RwlRaster* RwlGetCameraRaster(RwlCamera* camera) {
    return camera ? camera->raster : nullptr;
}

RwlCamera* RwlSetCameraProjection(RwlCamera* camera, int projection) {
    if (camera) camera->projection = projection == kRwlParallel ? kRwlParallel : kRwlPerspective;
    return camera;
}
int RwlGetCameraProjection(const RwlCamera* camera) {
    return camera ? camera->projection : 0;
}

RwlCamera* RwlSetCameraPosition(RwlCamera* camera, float x, float y, float z) {
    if (camera) camera->position = {x, y, z};
    return camera;
}

RwlV3d* RwlGetCameraPosition(const RwlCamera* camera, RwlV3d* out) {
    if (!camera || !out) return nullptr;
    *out = camera->position;
    return out;
}

RwlCamera* RwlSetCameraLookAt(RwlCamera* camera, float x, float y, float z) {
    if (!camera) return nullptr;
    RwlV3d f{x, y, z};
    if (!Normalised(&f)) return camera;
    camera->lookAt = f;
    Orthonormalise(camera, camera->upReference);
    return camera;
}

RwlCamera* RwlSetCameraLookUp(RwlCamera* camera, float x, float y, float z) {
    if (!camera) return nullptr;
    RwlV3d u{x, y, z};
    if (!Normalised(&u)) return camera;
    camera->upReference = u;
    Orthonormalise(camera, u);
    return camera;
}

RwlV3d* RwlGetCameraLookAt(const RwlCamera* camera, RwlV3d* out) {
    if (!camera || !out) return nullptr;
    *out = camera->lookAt;
    return out;
}
RwlV3d* RwlGetCameraLookUp(const RwlCamera* camera, RwlV3d* out) {
    if (!camera || !out) return nullptr;
    *out = camera->lookUp;
    return out;
}
RwlV3d* RwlGetCameraLookRight(const RwlCamera* camera, RwlV3d* out) {
    if (!camera || !out) return nullptr;
    *out = camera->lookRight;
    return out;
}

RwlCamera* RwlPointCameraAt(RwlCamera* camera, float x, float y, float z) {
    if (!camera) return nullptr;
    RwlV3d f = Sub({x, y, z}, camera->position);
    if (!Normalised(&f)) return camera;
    camera->lookAt = f;
    Orthonormalise(camera, camera->upReference);
    return camera;
}

RwlCamera* RwlAdjustCamera(RwlCamera* camera, float rollDegrees) {
    if (!camera) return nullptr;
    Orthonormalise(camera, camera->lookUp);
    if (rollDegrees != 0.0f) {
        float a = rollDegrees * 0.017453292f, c = std::cos(a), s = std::sin(a);
        RwlV3d up = camera->lookUp, right = camera->lookRight;
        camera->lookUp = {up.x * c + right.x * s, up.y * c + right.y * s, up.z * c + right.z * s};
        camera->lookRight = Cross(camera->lookAt, camera->lookUp);
        Normalised(&camera->lookRight);
    }
    return camera;
}

RwlCamera* RwlSetCameraViewport(RwlCamera* camera, int x, int y, int width, int height) {
    if (camera) camera->viewport = {x, y, std::max(width, 0), std::max(height, 0)};
    return camera;
}

void RwlGetCameraViewport(const RwlCamera* camera, int* x, int* y, int* width, int* height) {
    Rect r = camera ? camera->viewport : Rect{};
    if (x) *x = r.x;
    if (y) *y = r.y;
    if (width) *width = r.width;
    if (height) *height = r.height;
}

RwlCamera* RwlSetCameraViewWindow(RwlCamera* camera, float width, float height) {
    if (camera && width > 0.0f && height > 0.0f) {
        camera->windowWidth = width;
        camera->windowHeight = height;
    }
    return camera;
}

void RwlGetCameraViewWindow(const RwlCamera* camera, float* width, float* height) {
    if (width) *width = camera ? camera->windowWidth : 0.0f;
    if (height) *height = camera ? camera->windowHeight : 0.0f;
}

RwlCamera* RwlSetCameraBackdrop(RwlCamera* camera, RwlRaster* raster) {
    if (!camera) return nullptr;
    FlushCameraClear(); // the backdrop it draws may be freed
    if (raster) ++raster->references;
    ReleaseRaster(camera->backdrop);
    camera->backdrop = raster;
    return camera;
}

RwlCamera* RwlSetCameraBackdropOffset(RwlCamera* camera, int x, int y) {
    if (camera) {
        camera->backdropOffsetX = x;
        camera->backdropOffsetY = y;
    }
    return camera;
}

RwlCamera* RwlSetCameraBackdropViewport(RwlCamera* camera, int x, int y, int width, int height) {
    if (camera) camera->backdropViewport = {x, y, std::max(width, 0), std::max(height, 0)};
    return camera;
}

RwlCamera* RwlSetCameraBackgroundColour(RwlCamera* camera, float red, float green, float blue) {
    if (camera) {
        camera->background[0] = UnitChannel(red);
        camera->background[1] = UnitChannel(green);
        camera->background[2] = UnitChannel(blue);
    }
    return camera;
}

int RwlGetCameraAuxValue(const RwlCamera* /*camera*/) {
    return 0;
}

RwlCamera* RwlBeginCameraUpdate(RwlCamera* camera, void* /*target*/) {
    if (!camera) return nullptr;
    FlushCameraClear();
    RefreshFormat();
    camera->updating = true;
    TheSession().current = camera;
    BeginBandFrame();
    return camera;
}

RwlCamera* RwlEndCameraUpdate(RwlCamera* camera) {
    if (!camera) return nullptr;
    FlushCameraClear();
    camera->updating = false;
    camera->marked.clear();
    if (TheSession().current == camera) TheSession().current = nullptr;
    EndBandFrame();
    return camera;
}

RwlCamera* RwlInvalidateCameraRect(RwlCamera* camera, int x, int y, int width, int height) {
    return RwlMarkCameraRect(camera, x, y, width, height);
}

RwlCamera* RwlMarkCameraRect(RwlCamera* camera, int x, int y, int width, int height) {
    if (camera && width > 0 && height > 0) camera->marked.push_back({x, y, width, height});
    return camera;
}

namespace {

// Intersection of a rectangle given in viewport coordinates with the viewport and raster.
Rect ClipToCamera(const RwlCamera* c, Rect r) {
    // In 64 bits: callers' rectangles and viewports may lie anywhere.
    using L = long long;
    const Rect& v = c->viewport;
    L x0 = std::max({L(v.x) + r.x, L(v.x), 0LL});
    L y0 = std::max({L(v.y) + r.y, L(v.y), 0LL});
    L x1 = std::min({L(v.x) + r.x + r.width, L(v.x) + v.width, L(c->raster->width)});
    L y1 = std::min({L(v.y) + r.y + r.height, L(v.y) + v.height, L(c->raster->height)});
    if (x1 <= x0 || y1 <= y0) return {};
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

void Fill(RwlRaster* raster, const Rect& r, std::uint16_t pixel) {
    if (r.width <= 0 || r.height <= 0) return;
    for (int y = r.y; y < r.y + r.height; ++y) {
        std::uint8_t* row = raster->pixels + std::size_t(y) * std::size_t(raster->stride);
        if (raster->depth == 8) {
            std::memset(row + r.x, pixel & 0xFF, std::size_t(r.width));
        } else {
            auto* p = reinterpret_cast<std::uint16_t*>(row) + r.x;
            std::fill(p, p + r.width, pixel);
        }
    }
}

std::uint16_t BackgroundPixel(const RwlCamera* c) {
    return DevicePixel(int(c->background[0] * 255.0f + 0.5f), int(c->background[1] * 255.0f + 0.5f),
                       int(c->background[2] * 255.0f + 0.5f));
}

// The part of the raster the backdrop draws over: its viewport's rows that meet a row of the
// picture (it repeats across); empty without a backdrop that can be drawn.
Rect BackdropRows(const RwlCamera* c) {
    const RwlRaster* b = c->backdrop;
    const RwlRaster* r = c->raster;
    if (!b || !b->pixels || b->depth != r->depth || b->width <= 0) return {};
    Rect area = ClipToCamera(c, c->backdropViewport);
    if (area.width <= 0 || area.height <= 0) return {};
    // Row y shows backdrop row y - first; keep the rows for which that lies in the picture.
    const long long first = (long long)c->viewport.y + c->backdropViewport.y - c->backdropOffsetY;
    const long long y0 = std::max<long long>(area.y, first);
    const long long y1 = std::min<long long>(area.y + area.height, first + b->height);
    if (y1 <= y0) return {};
    return {area.x, int(y0), area.width, int(y1 - y0)};
}

// The backdrop over rows [rowsBegin, rowsEnd) of the raster.
void DrawBackdrop(const RwlCamera* c, int rowsBegin, int rowsEnd) {
    const RwlRaster* b = c->backdrop;
    RwlRaster* r = c->raster;
    if (!b || !b->pixels || b->depth != r->depth) return;
    Rect area = ClipToCamera(c, c->backdropViewport);
    int bytes = r->depth / 8;
    for (int y = std::max(area.y, rowsBegin); y < std::min(area.y + area.height, rowsEnd); ++y) {
        long long sy = (long long)y - c->viewport.y - c->backdropViewport.y + c->backdropOffsetY;
        if (sy < 0 || sy >= b->height) continue;
        const std::uint8_t* src = b->pixels + std::size_t(sy) * std::size_t(b->stride);
        std::uint8_t* dst = r->pixels + std::size_t(y) * std::size_t(r->stride);
        int x = area.x;
        int sx = int(((long long)x - c->viewport.x - c->backdropViewport.x + c->backdropOffsetX) %
                     b->width);
        if (sx < 0) sx += b->width;
        while (x < area.x + area.width) {
            int run = std::min(b->width - sx, area.x + area.width - x);
            std::memcpy(dst + std::size_t(x) * std::size_t(bytes),
                        src + std::size_t(sx) * std::size_t(bytes),
                        std::size_t(run) * std::size_t(bytes));
            x += run;
            sx = 0;
        }
    }
}

// The part of a rectangle in rows [rowsBegin, rowsEnd).
Rect InRows(Rect r, int rowsBegin, int rowsEnd) {
    const int y0 = std::max(r.y, rowsBegin), y1 = std::min(r.y + r.height, rowsEnd);
    if (r.width <= 0 || y1 <= y0) return {};
    return {r.x, y0, r.width, y1 - y0};
}

// Clears rows [rowsBegin, rowsEnd) of the camera's raster: the background everywhere, then
// the backdrop over its rows, then the marked rectangles in the background again, each
// pixel written once, by the last of these that covers it.
void ClearRows(const RwlCamera* camera, int rowsBegin, int rowsEnd) {
    std::uint16_t background = BackgroundPixel(camera);
    RwlRaster* raster = camera->raster;
    auto fill = [&](const Rect& r) { Fill(raster, InRows(r, rowsBegin, rowsEnd), background); };
    const Rect all = ClipToCamera(camera, {0, 0, camera->viewport.width, camera->viewport.height});
    const Rect covered = BackdropRows(camera);
    if (covered.height > 0) {
        fill({all.x, all.y, all.width, covered.y - all.y});
        const int below = covered.y + covered.height;
        fill({all.x, below, all.width, all.y + all.height - below});
        fill({all.x, covered.y, covered.x - all.x, covered.height});
        const int right = covered.x + covered.width;
        fill({right, covered.y, all.x + all.width - right, covered.height});
        DrawBackdrop(camera, rowsBegin, rowsEnd);
    } else {
        fill(all);
    }
    if (covered.height <= 0) return; // the marked rectangles are already the background
    for (const Rect& r : camera->marked) {
        Rect m = ClipToCamera(camera, r);
        const int x0 = std::max(m.x, covered.x), y0 = std::max(m.y, covered.y);
        const int x1 = std::min(m.x + m.width, covered.x + covered.width);
        const int y1 = std::min(m.y + m.height, covered.y + covered.height);
        if (x1 > x0 && y1 > y0) fill({x0, y0, x1 - x0, y1 - y0});
    }
}

void ClearTask(void* camera, int rowsBegin, int rowsEnd) {
    ClearRows(static_cast<const RwlCamera*>(camera), rowsBegin, rowsEnd);
}

// Below this many pixels a clear stays on the calling thread.
constexpr long long kLeastPixelsToShare = 65536;

bool ClearWorthSharing(const RwlCamera* camera) {
    return (long long)camera->raster->height * camera->raster->width >= kLeastPixelsToShare;
}

// Clears the whole picture: in a frame drawn by several threads, in tasks of rows across them
// (a stretch of the frame the workers would otherwise wait through).
void ClearNow(const RwlCamera* camera) {
    const int rows = camera->raster->height;
    const int threads = SetUpThreads();
    if (threads > 1 && ClearWorthSharing(camera))
        RunRowTasks(rows, threads, ClearTask, const_cast<RwlCamera*>(camera));
    else
        ClearRows(camera, 0, rows);
}

// The clear of the camera being updated, in a frame that may be drawn in bands, waits for the
// frame's first draw, in which each band clears its own rows just before it draws them: the
// band's thread then writes its rows once into its own cache, and no thread waits for the
// others' clearing. It keeps the camera as it was when cleared (viewport, background,
// backdrop, marked rectangles), and it is done, whole, before anything else may read or
// change the picture or the rasters it names (FlushCameraClear).
struct PendingClear {
    RwlCamera* camera = nullptr; // null: none pending
    RwlCamera state;
};
PendingClear gPendingClear;

} // namespace

void FlushCameraClear() {
    if (!gPendingClear.camera) return;
    gPendingClear.camera = nullptr;
    ClearNow(&gPendingClear.state);
}

RwlCamera* RwlClearCamera(RwlCamera* camera) {
    if (!camera || !camera->raster || !camera->raster->pixels) return camera;
    FlushCameraClear();
    if (camera->updating && TheSession().current == camera && SetUpThreads() > 1 &&
        ClearWorthSharing(camera)) {
        gPendingClear.state = *camera;
        gPendingClear.camera = camera;
    } else {
        ClearNow(camera);
    }
    camera->marked.clear();
    return camera;
}

RwlCamera* RwlShowCameraImage(RwlCamera* camera, void* deviceContext) {
    FlushCameraClear();
    const Session& s = TheSession();
    if (!camera || !camera->raster || !camera->raster->pixels || !s.showImage) return camera;
    Rect r = ClipToCamera(camera, {0, 0, camera->viewport.width, camera->viewport.height});
    if (r.width <= 0) return camera;
    const RwlRaster* raster = camera->raster;
    const std::uint8_t* start = raster->pixels + std::size_t(r.y) * std::size_t(raster->stride) +
                                std::size_t(r.x) * std::size_t(raster->depth / 8);
    int outW = camera->outputWidth > 0 ? camera->outputWidth : r.width;
    int outH = camera->outputHeight > 0 ? camera->outputHeight : r.height;
    s.showImage(deviceContext, start, raster->stride, raster->depth, s.palette.data(), r.x, r.y,
                r.width, r.height, outW, outH);
    return camera;
}

// --- rendering

namespace {

struct CamVertex {
    float x, y, z, u, v;
};

struct Item {
    int count;
    CamVertex v[4];
};

// What finding the paints takes of a gathered polygon, kept apart from its corners and from
// its sort key: the threads at them read what another core gathered, the paints 16 bytes of
// each polygon and the sort 4, not all of it. The fog level is found where the polygon is
// gathered.
struct ItemKey {
    const RwlMaterial* material;
    float faceValue;
    int fog;
};

// The sort's key of a depth: ascending as the depth descends (every depth is finite).
std::uint32_t DepthKey(float depth) {
    std::uint32_t bits;
    depth += 0.0f; // -0 sorts as 0
    std::memcpy(&bits, &depth, sizeof bits);
    const std::uint32_t ascending = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
    return ~ascending;
}

struct Frame {
    RwlCamera* camera;
    Mat4 view;
    float near;
    bool parallel;
    float centreX, centreY, scaleX, scaleY;
    float clipW, clipH; // side planes: |x| <= clipW * z (perspective) or clipW (parallel)
    Target target;
};

// The gathered polygons, clipped and projected as they are gathered: one list per clump
// gathered on its own (a task), or all in the first. Each polygon's key and the first of its
// triangles in the task's run (gRuns); gPolygons lists them all in gathering order. Each task's
// lists lie on cache lines of their own, so that tasks on different threads appending to
// neighbouring lists do not take the same line from each other.
struct alignas(64) Gathered {
    std::vector<ItemKey> keys;
    std::vector<std::uint32_t> depthKeys; // the sort's, ascending from the farthest to the nearest
    std::vector<std::uint32_t> firsts;
};
std::vector<Gathered> gTaskItems(1);
std::vector<PreparedRun> gRuns(1);
// The gathered polygons in gathering order, with their paints (FindLooks).
std::vector<PreparedPolygon> gPolygons;
// The vertices of the clump being gathered, in camera space, and whether each is finite:
// each thread gathers into its own.
thread_local std::vector<CamVertex> tVertices;
thread_local std::vector<std::uint8_t> tFinite;

// The paints of the frame's triangles: consecutive polygons of one material, light and fog
// share one. They are made in a list only the thread finding them touches, then copied in one
// go to the one the workers read: a store to a line the workers read in the frame before
// waits for it, one at a time among the look-ups, while the copy streams them.
std::vector<Paint> gPaints, gPaintsMade;
std::vector<std::uint32_t> gOrder;

Mat4 ViewMatrix(const RwlCamera* c) {
    Mat4 v = Mat4::Identity();
    const RwlV3d& r = c->lookRight;
    const RwlV3d& u = c->lookUp;
    const RwlV3d& f = c->lookAt;
    v.m[0][0] = r.x, v.m[1][0] = r.y, v.m[2][0] = r.z;
    v.m[0][1] = u.x, v.m[1][1] = u.y, v.m[2][1] = u.z;
    v.m[0][2] = f.x, v.m[1][2] = f.y, v.m[2][2] = f.z;
    v.m[3][0] = -Dot(c->position, r);
    v.m[3][1] = -Dot(c->position, u);
    v.m[3][2] = -Dot(c->position, f);
    return v;
}

bool MakeFrame(Frame* f) {
    RwlCamera* c = TheSession().current;
    if (!c || !c->raster || !c->raster->pixels || c->viewport.width <= 0 || c->viewport.height <= 0)
        return false;
    f->camera = c;
    f->view = ViewMatrix(c);
    f->near = 0.05f;
    f->parallel = c->projection == kRwlParallel;
    f->centreX = float(c->viewport.x) + float(c->viewport.width) * 0.5f; // pixel centres at +0.5
    f->centreY = float(c->viewport.y) + float(c->viewport.height) * 0.5f;
    f->scaleX = float(c->viewport.width) * 0.5f / c->windowWidth;
    f->scaleY = float(c->viewport.height) * 0.5f / c->windowHeight;
    // A guard band of a few pixels: the rasterizer's scissor does the exact cut.
    f->clipW = c->windowWidth * (1.0f + 4.0f / float(c->viewport.width));
    f->clipH = c->windowHeight * (1.0f + 4.0f / float(c->viewport.height));
    Rect area = ClipToCamera(c, {0, 0, c->viewport.width, c->viewport.height});
    f->target.pixels = c->raster->pixels;
    f->target.stride = c->raster->stride;
    f->target.depth = c->raster->depth;
    f->target.format555 = TheSession().greenBits == 5;
    f->target.clipX0 = area.x;
    f->target.clipY0 = area.y;
    f->target.clipX1 = area.x + area.width;
    f->target.clipY1 = area.y + area.height;
    return area.width > 0;
}

// Vertices into camera space (as TransformPoint, term by term), each marked finite or not.
void TransformVertices(const Vertex* in, std::size_t count, const Mat4& toCamera, CamVertex* out,
                       std::uint8_t* finite) {
    const float(&t)[4][4] = toCamera.m;
#if defined(__SSE2__)
    // The three coordinates side by side: each lane takes the very operations of its scalar form.
    const __m128 r0 = _mm_setr_ps(t[0][0], t[0][1], t[0][2], 0.0f);
    const __m128 r1 = _mm_setr_ps(t[1][0], t[1][1], t[1][2], 0.0f);
    const __m128 r2 = _mm_setr_ps(t[2][0], t[2][1], t[2][2], 0.0f);
    const __m128 r3 = _mm_setr_ps(t[3][0], t[3][1], t[3][2], 0.0f);
    for (const Vertex& v : std::span(in, count)) {
        const RwlV3d& p = v.position;
        const __m128 c = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.x), r0),
                                                          _mm_mul_ps(_mm_set1_ps(p.y), r1)),
                                               _mm_mul_ps(_mm_set1_ps(p.z), r2)),
                                    r3);
        // x * 0 is 0 for every finite x and not a number otherwise.
        const __m128 zero = _mm_setzero_ps();
        *finite++ = (_mm_movemask_ps(_mm_cmpeq_ps(_mm_mul_ps(c, zero), zero)) & 7) == 7;
        _mm_storeu_ps(&out->x, c); // x, y, z and a lane over u, written next
        out->u = v.u;
        out->v = v.v;
        ++out;
    }
#else
    for (const Vertex& v : std::span(in, count)) {
        const RwlV3d& p = v.position;
        *out = {p.x * t[0][0] + p.y * t[1][0] + p.z * t[2][0] + t[3][0],
                p.x * t[0][1] + p.y * t[1][1] + p.z * t[2][1] + t[3][1],
                p.x * t[0][2] + p.y * t[1][2] + p.z * t[2][2] + t[3][2], v.u, v.v};
        *finite++ = std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->z);
        ++out;
    }
#endif
}

// Some of a clump's own polygons: [begin, end), and then its parts and children or not.
struct Piece {
    const RwlClump* clump;
    std::size_t begin, end;
    bool withParts;
};

Piece Whole(const RwlClump* clump) {
    return {clump, 0, clump->polygons.size(), true};
}

float PlaneDistance(const Frame& f, const CamVertex& v, int plane);
void PrepareItem(const Frame& f, const Item& item, float uScale, float vScale,
                 std::vector<Prepared>& prepared);

bool OutsideASide(const Frame& f, const CamVertex* const* corner, int count) {
    for (int plane = 1; plane < 5; ++plane) {
        bool outside = true;
        for (int i = 0; i < count && outside; ++i)
            outside = PlaneDistance(f, *corner[i], plane) < 0.0f;
        if (outside) return true;
    }
    return false;
}

// Gathers the piece's polygons (those of its clump, then of the clump's parts and attached
// children, when it is whole) in camera space, and clips and projects them into the run's
// triangles.
void Gather(const Frame& f, const Piece& piece, const Mat4& parentWorld, bool twoSided,
            Gathered& items, std::vector<Prepared>& triangles) {
    const RwlClump* clump = piece.clump;
    Mat4 world = Multiply(LocalMatrix(clump), parentWorld);
    twoSided = twoSided || (clump->flags & kRwlClumpTwoSided) != 0;
    if (piece.begin < piece.end) {
        const Mat4 toCamera = Multiply(world, f.view);
        const RwlPolygon* polygons = clump->polygons.data() + piece.begin;
        const std::size_t count = piece.end - piece.begin;
        // Only the vertices the polygons use (indexes are checked as the clump is built).
        std::size_t low = clump->vertices.size(), high = 0;
        if (count < clump->polygons.size()) {
            for (std::size_t i = 0; i < count; ++i)
                for (int k = 0; k < polygons[i].count; ++k) {
                    low = std::min<std::size_t>(low, polygons[i].index[k]);
                    high = std::max<std::size_t>(high, std::size_t(polygons[i].index[k]) + 1);
                }
        } else {
            low = 0;
            high = clump->vertices.size();
        }
        tVertices.resize(clump->vertices.size());
        tFinite.resize(tVertices.size());
        if (low < high)
            TransformVertices(clump->vertices.data() + low, high - low, toCamera,
                              tVertices.data() + low, tFinite.data() + low);
        const CamVertex* vertices = tVertices.data();
        const std::uint8_t* finiteVertex = tFinite.data();
        for (const RwlPolygon& polygon : std::span(polygons, count)) {
            const RwlMaterial* m = polygon.material;
            if (m && m->opacity <= 0.0f) continue;
            const int count = polygon.count;
            if (count < 3) continue; // draws nothing
            const CamVertex* corner[4];
            for (int i = 0; i < count; ++i) corner[i] = vertices + polygon.index[i];
            // Faces turned away go first, before the tests the rest must pass too.
            if (!twoSided) {
                // The normal of the whole outline (summed over its fan, relative to the first
                // corner), so that a quad whose first corners repeat or lie in a line still
                // has a facing.
                const CamVertex& o = *corner[0];
                RwlV3d n{0, 0, 0};
                for (int i = 1; i + 1 < count; ++i) {
                    const CamVertex &p = *corner[i], &q = *corner[i + 1];
                    RwlV3d c =
                        Cross({p.x - o.x, p.y - o.y, p.z - o.z}, {q.x - o.x, q.y - o.y, q.z - o.z});
                    n = {n.x + c.x, n.y + c.y, n.z + c.z};
                }
                // Camera space is left-handed (right, up, forward): a front face has n . a > 0.
                float facing = f.parallel ? n.z : Dot(n, {o.x, o.y, o.z});
                if (!(facing > 0.0f)) continue;
            }
            float zSum = 0.0f, zMax = -1e30f;
            bool finite = true;
            for (int i = 0; i < count; ++i) {
                zSum += corner[i]->z;
                zMax = std::max(zMax, corner[i]->z);
                finite = finite && finiteVertex[polygon.index[i]];
            }
            if (!finite || !std::isfinite(zSum)) continue; // a vertex moved to no place at all
            if (zMax < f.near) continue;                   // wholly behind the near plane
            // Wholly outside a side plane (which lies a few pixels off the picture): clipping
            // would leave nothing of it, so it is neither sorted nor prepared.
            if (OutsideASide(f, corner, count)) continue;
            Item item;
            item.count = count;
            for (int i = 0; i < count; ++i) item.v[i] = *corner[i];
            const float depth = zSum / float(count);
            items.keys.push_back({m, polygon.faceValue, FogLevel(depth)});
            items.depthKeys.push_back(DepthKey(depth));
            items.firsts.push_back(std::uint32_t(triangles.size()));
            // Texture coordinates in texels (the default material has no texture).
            const RwlTexture* texture = m ? m->texture : nullptr;
            PrepareItem(f, item, texture ? float(texture->width) : 1.0f,
                        texture ? float(texture->height) : 1.0f, triangles);
        }
    }
    if (!piece.withParts) return;
    for (const RwlClump* part : clump->parts)
        Gather(f, Whole(part), world, twoSided, items, triangles);
    for (const RwlClump* child : clump->children)
        Gather(f, Whole(child), world, twoSided, items, triangles);
}

float PlaneDistance(const Frame& f, const CamVertex& v, int plane) {
    float w = f.parallel ? 1.0f : v.z;
    switch (plane) {
    case 0:
        return v.z - f.near;
    case 1:
        return f.clipW * w + v.x;
    case 2:
        return f.clipW * w - v.x;
    case 3:
        return f.clipH * w + v.y;
    default:
        return f.clipH * w - v.y;
    }
}

constexpr int kClipCapacity = 32;

// Clips against the near and side planes; buffers hold kClipCapacity vertices (a twisted
// quad can gain more than one vertex per plane: the excess is dropped, never written). A plane
// that every vertex lies inside leaves the outline as it is and is passed over.
int ClipPolygon(const Frame& f, CamVertex* poly, int count, CamVertex* scratch) {
    CamVertex* in = poly;
    CamVertex* out = scratch;
    float d[kClipCapacity];
    for (int plane = 0; plane < 5 && count > 0; ++plane) {
        bool allInside = true;
        for (int i = 0; i < count; ++i) {
            d[i] = PlaneDistance(f, in[i], plane);
            allInside = allInside && d[i] >= 0.0f;
        }
        if (allInside && count < kClipCapacity) continue;
        int n = 0;
        for (int i = 0; i < count && n + 2 <= kClipCapacity; ++i) {
            const int next = i + 1 < count ? i + 1 : 0;
            const CamVertex& a = in[i];
            const CamVertex& b = in[next];
            const float da = d[i], db = d[next];
            if (da >= 0.0f) out[n++] = a;
            if ((da >= 0.0f) != (db >= 0.0f)) {
                // Cut from the inside end: a neighbour that runs along the same edge the other
                // way gets the very same point, so no pixel opens or doubles along the cut.
                const bool aIn = da >= 0.0f;
                const CamVertex& p = aIn ? a : b;
                const CamVertex& q = aIn ? b : a;
                const float dp = aIn ? da : db, dq = aIn ? db : da;
                float t = dp / (dp - dq);
                out[n++] = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t,
                            p.u + (q.u - p.u) * t, p.v + (q.v - p.v) * t};
            }
        }
        std::swap(in, out);
        count = n;
    }
    if (in != poly) std::copy(in, in + count, poly);
    return count;
}

// The paint of the polygon drawn last, kept for the next one of the same look, and the
// frame's textured paints by material, shade level and fog.
struct PaintCache {
    const RwlMaterial* material = nullptr;
    float faceValue = 0.0f;
    int fog = -1;
    int level = -1; // the shade level of a textured material, else -1
    bool visible = false;
    std::uint32_t paint = 0;
    float uScale = 1.0f, vScale = 1.0f;
    struct Textured {
        const RwlMaterial* material = nullptr;
        int level = 0, fog = 0;
        bool visible = false;
        std::uint32_t paint = 0;
    };
    static constexpr int kSlots = 64;
    Textured textured[kSlots];
};

// Adds the paint of a polygon of material m at a light (0..1) and fog level to gPaintsMade;
// false when such a polygon is not drawn at all.
bool MakePaint(const Frame& f, const RwlMaterial* m, float light, int fog, std::uint32_t* index) {
    Paint paint;
    RwlTexture* texture = m->texture;
    if (texture) {
        int level = int(light * float(RwlTexture::kShadeLevels) + 0.5f);
        paint.texels = texture->FrameTexels();
        paint.mask = texture->FrameMask();
        paint.log2Width = texture->log2Width;
        paint.widthMask = texture->width - 1;
        paint.heightMask = texture->height - 1;
        paint.shade = TextureShadeTable(texture, level, fog);
        if (f.target.depth == 16) paint.shaded = TextureShadedTexels(texture, level, fog);
    } else {
        int r = int(m->colour[0] * light * 255.0f + 0.5f),
            g = int(m->colour[1] * light * 255.0f + 0.5f),
            b = int(m->colour[2] * light * 255.0f + 0.5f);
        ApplyFog(&r, &g, &b, fog);
        paint.flat = DevicePixel(r, g, b);
    }
    if (m->opacity < 1.0f) {
        if (f.target.depth == 8) {
            int level = int(m->opacity * 8.0f + 0.5f);
            if (level <= 0) return false;
            if (level < 8) paint.blend8 = BlendTable(level);
        } else {
            paint.alpha = int(m->opacity * 32.0f + 0.5f);
            if (paint.alpha <= 0) return false;
        }
    }
    *index = std::uint32_t(gPaintsMade.size());
    gPaintsMade.push_back(paint);
    return true;
}

// Finds the paint of a polygon of material m (null: the default) at a face value and fog
// level; false when it is not drawn at all.
bool PaintOf(const Frame& f, const RwlMaterial* m, float faceValue, int fog, PaintCache* cache) {
    if (cache->fog == fog && cache->material == m && cache->faceValue == faceValue)
        return cache->visible;
    const bool sameMaterialAndFog = cache->fog == fog && cache->material == m;
    cache->material = m;
    cache->faceValue = faceValue;
    cache->fog = fog;
    static const RwlMaterial kDefault;
    if (!m) m = &kDefault;
    float light = m->ambient * faceValue;
    light = light > 1.0f ? 1.0f : (light > 0.0f ? light : 0.0f);
    const RwlTexture* texture = m->texture;
    if (!texture) {
        cache->level = -1;
        cache->uScale = cache->vScale = 1.0f;
        cache->visible = MakePaint(f, m, light, fog, &cache->paint);
        return cache->visible;
    }
    cache->uScale = float(texture->width);
    cache->vScale = float(texture->height);
    // A textured paint depends on the light only through its shade level: neighbours of one
    // material at another face value of the same level share the paint.
    const int level = int(light * float(RwlTexture::kShadeLevels) + 0.5f);
    if (sameMaterialAndFog && cache->level == level) return cache->visible;
    cache->level = level;
    const std::uintptr_t key =
        (reinterpret_cast<std::uintptr_t>(m) >> 4) ^ std::uintptr_t(level * 7 + fog * 131);
    PaintCache::Textured& slot = cache->textured[key % PaintCache::kSlots];
    if (slot.material != m || slot.level != level || slot.fog != fog) {
        slot.material = m;
        slot.level = level;
        slot.fog = fog;
        slot.visible = MakePaint(f, m, light, fog, &slot.paint);
    }
    cache->paint = slot.paint;
    cache->visible = slot.visible;
    return slot.visible;
}

// Clips and projects a polygon into triangles for the rasterizer, its texture coordinates
// scaled to texels.
void PrepareItem(const Frame& f, const Item& item, float uScale, float vScale,
                 std::vector<Prepared>& prepared) {
    CamVertex poly[kClipCapacity], scratch[kClipCapacity];
    std::copy(item.v, item.v + item.count, poly);
    // A polygon wholly inside every plane needs no clipping (the distances as PlaneDistance
    // gives them).
    bool inside = true;
    for (int i = 0; i < item.count; ++i) {
        const CamVertex& v = poly[i];
        const float w = f.parallel ? 1.0f : v.z;
        const float side = f.clipW * w, level = f.clipH * w;
        inside = inside && v.z - f.near >= 0.0f && side + v.x >= 0.0f && side - v.x >= 0.0f &&
                 level + v.y >= 0.0f && level - v.y >= 0.0f;
    }
    int count = inside ? item.count : ClipPolygon(f, poly, item.count, scratch);
    if (count < 3) return;
    // Texture coordinates wrap: move them near zero so that fixed point keeps its precision.
    float uBase = std::floor(poly[0].u), vBase = std::floor(poly[0].v);
    ScreenVertex sv[kClipCapacity];
    for (int i = 0; i < count; ++i) {
        const CamVertex& v = poly[i];
        float w = f.parallel ? 1.0f : 1.0f / v.z;
        sv[i].x = f.centreX + v.x * w * f.scaleX;
        sv[i].y = f.centreY - v.y * w * f.scaleY;
        sv[i].w = w;
        sv[i].uw = (v.u - uBase) * uScale * w;
        sv[i].vw = (v.v - vBase) * vScale * w;
    }
    for (int i = 1; i + 1 < count; ++i) prepared.push_back({sv[0], sv[i], sv[i + 1]});
}

bool SameRect(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The gathered items back to front (gOrder, numbered in gathering order); equal depths keep
// the order they were gathered in. In `pieces` pieces, each a task of its own, cut at the keys
// that cut the frame before's list into equal pieces (any keys give the same list).
constexpr int kMostSortPieces = 8;
std::vector<DepthList> gDepthLists;
std::uint64_t gSortBounds[kMostSortPieces - 1], gNextSortBounds[kMostSortPieces - 1];

void StartSort(int pieces) {
    gDepthLists.clear();
    std::size_t n = 0;
    for (const Gathered& gathered : gTaskItems) {
        gDepthLists.push_back({gathered.depthKeys.data(), gathered.depthKeys.size()});
        n += gathered.depthKeys.size();
    }
    gOrder.resize(n);
    for (int k = 0; k + 1 < pieces; ++k) gSortBounds[k] = gNextSortBounds[k];
}

void SortPiece(int piece, int pieces) {
    SortDepthPiece(gDepthLists.data(), int(gDepthLists.size()), gSortBounds, piece, pieces,
                   gOrder.data(), gNextSortBounds);
}

void SortBackToFront() {
    StartSort(1);
    SortPiece(0, 1);
}

// The polygons of the tasks' lists in gathering order with their paints, found in that order
// (so that the paints' numbering does not depend on threads, and the keys are read in the
// order they lie in memory); one that is not drawn at all gets no triangles.
void FindLooks(const Frame& f) {
    // Made in a list of the thread's own and copied: the frame's list was last read by the
    // threads that sorted the triangles into bands (see GatherTask).
    thread_local std::vector<PreparedPolygon> made;
    made.clear();
    gPaintsMade.clear();
    PaintCache cache;
    for (std::size_t t = 0; t < gTaskItems.size(); ++t) {
        const Gathered& gathered = gTaskItems[t];
        const std::size_t end = gRuns[t].triangles.size();
        for (std::size_t j = 0; j < gathered.firsts.size(); ++j) {
            const std::uint32_t first = gathered.firsts[j];
            const std::size_t next = j + 1 < gathered.firsts.size() ? gathered.firsts[j + 1] : end;
            const ItemKey& key = gathered.keys[j];
            const bool visible = PaintOf(f, key.material, key.faceValue, key.fog, &cache);
            made.push_back(
                {std::uint32_t(t), first, visible ? std::uint32_t(next - first) : 0u, cache.paint});
        }
    }
    gPolygons.assign(made.begin(), made.end());
}

struct LookAndSortJob {
    const Frame* frame;
    bool clear; // the draw clears the picture too
    int sortPieces;
};

// Finding the looks, sorting (in pieces) and cutting the bands (from the gathered triangles'
// rows) read what gathering made and write apart: tasks at once, the longest first.
void LookOrSortTask(void* context, int task) {
    const LookAndSortJob& job = *static_cast<LookAndSortJob*>(context);
    if (task == 0)
        FindLooks(*job.frame);
    else if (task <= job.sortPieces)
        SortPiece(task - 1, job.sortPieces);
    else
        PlanBands(job.frame->target, gRuns.data(), int(gRuns.size()), job.clear);
}

// Below this many polygons the looks and the sort are found one after the other.
constexpr std::size_t kLeastPolygonsToSortApart = 512;

// Below this a frame's gathering stays on the calling thread: handing out tasks costs more
// than it saves.
constexpr int kLeastPolygonsToShare = 1024;

// Finds the gathered polygons' paints, sorts them and draws them.
void DrawGathered(const Frame& f, int threads) {
    gPaints.clear();
    // A clear of this picture still to be done is done by the draw, over the rows of the
    // frame's target (which hold every pixel it writes), unless the viewport has changed.
    const RwlCamera* clear = nullptr;
    if (gPendingClear.camera == f.camera &&
        SameRect(
            ClipToCamera(&gPendingClear.state, {0, 0, gPendingClear.state.viewport.width,
                                                gPendingClear.state.viewport.height}),
            ClipToCamera(f.camera, {0, 0, f.camera->viewport.width, f.camera->viewport.height})))
        clear = &gPendingClear.state;
    else
        FlushCameraClear();
    gPendingClear.camera = nullptr;
    std::size_t count = 0;
    for (const Gathered& gathered : gTaskItems) count += gathered.keys.size();
    if (threads > 1 && count >= kLeastPolygonsToSortApart) {
        // The looks take one thread; the others sort and cut.
        LookAndSortJob job{&f, clear != nullptr, std::clamp(threads - 1, 1, kMostSortPieces)};
        StartSort(job.sortPieces);
        RunTasks(job.sortPieces + 2, threads, LookOrSortTask, &job);
    } else {
        // Finding the paints and sorting take longer than the workers spin: they are woken
        // now, to be awake for the bands.
        if (threads > 1) ExpectTasks(threads);
        FindLooks(f);
        SortBackToFront();
    }
    gPaints.assign(gPaintsMade.begin(), gPaintsMade.end());
    DrawInBands(f.target, gRuns.data(), int(gRuns.size()), gPolygons, gOrder, gPaints,
                clear ? ClearTask : nullptr, const_cast<RwlCamera*>(clear));
    gOrder.clear();
    gPaints.clear();
    for (PreparedRun& run : gRuns) {
        run.triangles.clear();
        run.measured = false;
    }
    for (Gathered& gathered : gTaskItems) {
        gathered.keys.clear();
        gathered.depthKeys.clear();
        gathered.firsts.clear();
    }
}

int PolygonCount(const RwlClump* clump) {
    int count = int(clump->polygons.size());
    for (const RwlClump* part : clump->parts) count += PolygonCount(part);
    for (const RwlClump* child : clump->children) count += PolygonCount(child);
    return count;
}

struct GatherJob {
    const Frame* frame;
    std::vector<Piece> pieces;
    // The pieces in the order they are taken: the longest first, so that the last to be taken
    // are short and the threads end together. By each piece's time in the frame before when
    // the pieces are the same, else by their polygons.
    std::vector<std::uint32_t> byCost;
    std::vector<float> cost;   // per piece, in the order of `pieces`
    std::vector<Piece> costOf; // the pieces `cost` was measured for
};

bool SamePieces(const std::vector<Piece>& a, const std::vector<Piece>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].clump != b[i].clump || a[i].begin != b[i].begin || a[i].end != b[i].end ||
            a[i].withParts != b[i].withParts)
            return false;
    return true;
}

void GatherPiece(const GatherJob& job, std::size_t task);

void GatherTask(void* context, int task) {
    GatherJob& job = *static_cast<GatherJob*>(context);
    const std::size_t index = job.byCost[std::size_t(task)];
    const auto start = std::chrono::steady_clock::now();
    GatherPiece(job, index);
    job.cost[index] =
        std::chrono::duration<float, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void GatherPiece(const GatherJob& job, std::size_t task) {
    const Piece& piece = job.pieces[task];
    const RwlClump* clump = piece.clump;
    const Mat4 parentWorld = clump->parent ? WorldMatrix(clump->parent) : Mat4::Identity();
    // Keys and triangles made in lists of this thread's own, then copied: the task's lists
    // were last read by other threads (the keys by the paints and the sort, the triangles by
    // the bands), often on cores far off, and a store that waits for such a line holds up
    // every store behind it among the clipping, while a copy streams them.
    thread_local Gathered madeItems;
    thread_local std::vector<Prepared> made;
    madeItems.keys.clear();
    madeItems.depthKeys.clear();
    madeItems.firsts.clear();
    made.clear();
    Gather(*job.frame, piece, parentWorld, false, madeItems, made);
    Gathered& items = gTaskItems[task];
    items.keys.assign(madeItems.keys.begin(), madeItems.keys.end());
    items.depthKeys.assign(madeItems.depthKeys.begin(), madeItems.depthKeys.end());
    items.firsts.assign(madeItems.firsts.begin(), madeItems.firsts.end());
    PreparedRun& run = gRuns[task];
    run.triangles.assign(made.begin(), made.end());
    // The bands' rows and work are found here, on the thread that has the triangles at hand.
    MeasureRun(job.frame->target, &run);
}

// A clump's own polygons beyond this many are gathered in tasks of this many: one large model
// (the floor of an arena) would otherwise hold up the others' threads.
constexpr std::size_t kPolygonsPerPiece = 256;

} // namespace

RwlClump* RwlRenderClump(RwlClump* clump) {
    Frame f;
    if (!clump || !MakeFrame(&f)) return clump;
    Mat4 parentWorld = clump->parent ? WorldMatrix(clump->parent) : Mat4::Identity();
    Gather(f, Whole(clump), parentWorld, false, gTaskItems[0], gRuns[0].triangles);
    DrawGathered(f, SetUpThreads());
    return clump;
}

void RwlSetRenderThreads(int threads) {
    SetBandThreads(threads);
}

int RwlGetRenderThreads() {
    return BandThreads();
}

RwlScene* RwlRenderScene(RwlScene* scene) {
    Frame f;
    if (!scene || !MakeFrame(&f)) return scene;
    // Clumps are gathered in tasks, each into a list of its own, so that the order of the
    // polygons is that of the scene's clumps whoever gathers them.
    const int threads = SetUpThreads();
    int polygons = 0;
    if (threads > 1)
        for (const RwlClump* clump : scene->clumps) polygons += PolygonCount(clump);
    if (polygons >= kLeastPolygonsToShare) {
        // In pieces of whole clumps or runs of a clump's own polygons, each gathered into a
        // list of its own, read in this order.
        static GatherJob job;
        job.frame = &f;
        job.pieces.clear();
        for (const RwlClump* clump : scene->clumps) {
            const std::size_t own = clump->polygons.size();
            const std::size_t pieces = std::max<std::size_t>(1, own / kPolygonsPerPiece);
            for (std::size_t i = 0; i < pieces; ++i)
                job.pieces.push_back(
                    {clump, own * i / pieces, own * (i + 1) / pieces, i + 1 == pieces});
        }
        if (gTaskItems.size() < job.pieces.size()) {
            gTaskItems.resize(job.pieces.size());
            gRuns.resize(job.pieces.size());
        }
        const std::size_t count = job.pieces.size();
        if (!SamePieces(job.pieces, job.costOf)) {
            job.costOf = job.pieces;
            job.cost.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                const Piece& piece = job.pieces[i];
                std::size_t polygons = piece.end - piece.begin;
                if (piece.withParts)
                    polygons +=
                        std::size_t(PolygonCount(piece.clump)) - piece.clump->polygons.size();
                job.cost[i] = float(polygons);
            }
        }
        job.byCost.resize(count);
        for (std::size_t i = 0; i < count; ++i) job.byCost[i] = std::uint32_t(i);
        std::stable_sort(
            job.byCost.begin(), job.byCost.end(),
            [](std::uint32_t a, std::uint32_t b) { return job.cost[a] > job.cost[b]; });
        RunTasks(int(count), threads, GatherTask, &job);
        job.frame = nullptr;
    } else {
        for (const RwlClump* clump : scene->clumps) {
            Mat4 parentWorld = clump->parent ? WorldMatrix(clump->parent) : Mat4::Identity();
            Gather(f, Whole(clump), parentWorld, false, gTaskItems[0], gRuns[0].triangles);
        }
    }
    DrawGathered(f, threads);
    return scene;
}

} // namespace port::rwl
