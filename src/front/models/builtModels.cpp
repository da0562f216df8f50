/*
 * Makes walls, fences, ground lines and the arena floor as clumps: begin modelling, set mode and
 * texture, add vertices and quads, end. BuildWallModel chooses by kind and hands fences and ground
 * lines to their own builders. A finished wall, fence or line is wrapped in a ModelInstance, put
 * on a draw list and given two sort points taken from its segment. The floor comes back as a bare
 * clump instead, with gPlainFloorClump rebuilt beside it.
 */
#include "front/models/builtModels.h"

#include "front/models/modelCache.h"
#include "front/models/modelFiles.h"
#include "front/models/modelInstance.h"
#include "platform/core/floatMath.h"
#include "platform/core/gameAssert.h"
#include "platform/core/ptrArray.h"
#include "platform/core/settings.h"
#include "world/arena.h"
#include "world/level.h"

#include <cmath>
#include <cstdio>

using namespace port::rwl;

// Owned here: BuildFloorModel replaces it and ForgetModelSceneAndFloor frees it.
RwlClump* gPlainFloorClump = nullptr;

// ThemeIndex picks from the first six. BuildGroundLineModel spells the last four out again as
// literals, so a renamed line texture has to be changed in both places.
const char* const kWallTextureNames[10] = {"wall1", "wall2",   "wall3",    "wall4",   "wall5",
                                           "wall6", "genline", "genlinem", "dotline", "dotlinem"};

namespace {

constexpr const char* kSource = "modeler";

// Puts the named texture on the builder's material; a missing one is asserted and the
// build goes on without it. Returns whether the texture was set.
bool UseTexture(const char* name) {
    RwlTexture* texture = LoadTextureImage(name);
    GAME_ASSERT_AT(texture, kSource, __LINE__);
    if (!texture) return false;
    RwlSetMaterialTexture(RwlGetBuildMaterial(), texture);
    RwlDestroyTexture(texture); // the material holds it
    return true;
}

// The range test alone would let NaN through, since both comparisons are false for it; hence the
// finite check first.
float ClampRepeat(float n) {
    if (!std::isfinite(n)) return 1.0f;
    return n < 1.0f ? 1.0f : (n > 32.0f ? 32.0f : n);
}

// Values beyond 1e9 skip the conversion, which could overflow a 32-bit integer; ClampRepeat then
// cuts them to 1 or 32.
float NearestEven(float x) {
    if (!std::isfinite(x) || std::fabs(x) > 1e9f) return x;
    return float(FloatToNearestInt(x));
}

float Length(float x0, float y0, float x1, float y1) {
    float dx = x1 - x0, dy = y1 - y0;
    return FloatSqrt(dx * dx + dy * dy);
}

// One wall quad from a to b between the heights, front and (at realism 8 or more) back.
void WallQuad(const Vec2& a, const Vec2& b, float bottom, float top, float u1) {
    int v1 = RwlAddBuildVertexUv(a.x, a.y, bottom, 0.0f, 1.0f, 0);
    int v2 = RwlAddBuildVertexUv(b.x, b.y, bottom, u1, 1.0f, 0);
    int v3 = RwlAddBuildVertexUv(b.x, b.y, top, u1, 0.0f, 0);
    int v4 = RwlAddBuildVertexUv(a.x, a.y, top, 0.0f, 0.0f, 0);
    RwlSetBuildFaceValue(1.0f);
    RwlAddBuildQuad(v1, v2, v3, v4);
    if (gDisplayRealism >= 8) {
        RwlSetBuildFaceValue(0.5f);
        RwlAddBuildQuad(v4, v3, v2, v1);
    }
}

// Keeps the index within the six theme names whatever the chooser returns; otherwise a ground line
// texture or memory past the table could be used.
int32_t ThemeIndex() {
    int32_t theme = ChooseWallTextureSet();
    return theme >= 0 && theme <= 5 ? theme : 0;
}

// Levels a model does not have are passed as null. The variant records which kind was built, after
// BuildWallModel has possibly changed it.
ModelInstance* FinishBuilt(RwlClump* high, RwlClump* medium, RwlClump* low, int32_t variant) {
    auto* instance = new ModelInstance(gModelScene, high, medium, low);
    instance->kind = kInstanceKindBuilt;
    instance->variant = variant;
    return instance;
}

} // namespace

// Length 50 at height 10 gives 2.5 + 0.5 = 3 repeats; length 40 gives 2.5, which goes to the even
// 2. A zero height divides to infinity or NaN and so ends as 1.
float WallRepeatCount(float length, float height) {
    return ClampRepeat(NearestEven(length / (2.0f * height) + 0.5f));
}

// A 20 long fence gives 2.5 and so 2 repeats, a 28 long one 3.5 and so 4; from 256 on it stays at
// 32.
float FenceRepeatCount(float length) {
    return ClampRepeat(NearestEven(length / 8.0f));
}

// Not rounded: 12.5 stays 12.5, while 0.5 becomes 1 and 50 becomes 32.
float LineRepeatCount(float length) {
    return ClampRepeat(length);
}

// The scene is only let go, not deleted, while the floor clump is destroyed. Clearing its pointer
// keeps the next BuildFloorModel from destroying the same clump again.
void ForgetModelSceneAndFloor() {
    gModelScene = nullptr;
    RwlDestroyClump(gPlainFloorClump);
    gPlainFloorClump = nullptr;
}

ModelInstance* BuildWallModel(int32_t kind, float x0, float y0, float bottom, float x1, float y1,
                              float top) {
    // Keeps its sign when bottom is above top, whereas low and high are put in order for the
    // instance's extent.
    const float h = top - bottom;
    const float low = bottom < top ? bottom : top;
    const float high = bottom < top ? top : bottom;
    if (kind == 1) {
        ModelInstance* fence = BuildFenceModel(1, x0, y0, x1, y1, h);
        fence->bottom = low;
        fence->top = high;
        return fence;
    }
    // For ground lines the height difference serves as the width of the line.
    if (kind == 4 || kind == 5) return BuildGroundLineModel(kind, x0, y0, x1, y1, h);
    const float L = Length(x0, y0, x1, y1);
    // A billboard needs 2h for its picture and at least 5 of wall on either side, otherwise it
    // becomes a plain wall and is recorded as variant 0. With h not negative this also means L is
    // at least 10 below, so the division by L cannot be by zero.
    if (kind > 100 && L - 2.0f * h < 10.0f) kind = 0;
    Vec2 start{x0, y0}, end{x1, y1};
    RwlBeginModelling();
    RwlBeginClump();
    RwlSetBuildSwitch(0);
    const char* theme = kWallTextureNames[ThemeIndex()];
    if (kind == 0) {
        RwlSetBuildMode(2);
        UseTexture(theme);
        WallQuad(start, end, bottom, top, WallRepeatCount(L, h));
    } else if (kind > 100) {
        Vec2 u{(x1 - x0) / L, (y1 - y0) / L};
        // The picture sits in the middle, twice as wide as high. With L = 60 and h = 20, m is 10:
        // wall from 0 to 10, picture from 10 to 50, wall from 50 to 60.
        float m = (L - 2.0f * h) * 0.5f;
        Vec2 a{x0 + m * u.x, y0 + m * u.y};
        Vec2 b{a.x + 2.0f * h * u.x, a.y + 2.0f * h * u.y};
        RwlSetBuildMode(2);
        UseTexture(theme);
        float n = WallRepeatCount(m, h);
        WallQuad(start, a, bottom, top, n);
        WallQuad(b, end, bottom, top, n);
        char picture[24];
        // Kind 103 asks for "billbd3"; a picture that cannot be loaded is replaced by the first
        // one.
        std::snprintf(picture, sizeof picture, "billbd%u", unsigned(kind - 100));
        RwlSetBuildMode(2);
        RwlTexture* texture = LoadTextureImage(picture);
        if (!texture) texture = LoadTextureImage("billbd1");
        GAME_ASSERT_AT(texture, kSource, __LINE__);
        RwlSetMaterialTexture(RwlGetBuildMaterial(), texture);
        RwlDestroyTexture(texture);
        WallQuad(a, b, bottom, top, 1.0f);
    } else if (kind == 2) {
        RwlSetBuildMode(2);
        UseTexture("banner");
        int v1 = RwlAddBuildVertexUv(x0, y0, bottom, 0, 1, 0);
        int v2 = RwlAddBuildVertexUv(x1, y1, bottom, 1, 1, 0);
        int v3 = RwlAddBuildVertexUv(x1, y1, top, 1, 0, 0);
        int v4 = RwlAddBuildVertexUv(x0, y0, top, 0, 0, 0);
        RwlSetBuildFaceValue(1.0f);
        RwlAddBuildQuad(v1, v2, v3, v4);
        // Banners show both faces at every realism setting, unlike WallQuad, with the texture
        // stretched once over the whole length.
        RwlAddBuildQuad(v4, v3, v2, v1);
    } else {
        // Ground strip: a flat rectangle along the axes, h to either side.
        float n = WallRepeatCount(L, h);
        RwlSetBuildMode(2);
        UseTexture("cement");
        // Unit normal of the segment, zero for a segment without length. From (0,0) to (100,0)
        // with h = 5 it is (0,1), so start becomes (0,5) and end (100,-5), opposite corners of the
        // rectangle.
        float nx = L > 0.0f ? -(y1 - y0) / L : 0.0f, ny = L > 0.0f ? (x1 - x0) / L : 0.0f;
        start = {x0 + h * nx, y0 + h * ny};
        end = {x1 - h * nx, y1 - h * ny};
        int v1 = RwlAddBuildVertexUv(start.x, start.y, 0, 0, 1, 0);
        int v2 = RwlAddBuildVertexUv(start.x, end.y, 0, n, 1, 0);
        int v3 = RwlAddBuildVertexUv(end.x, end.y, 0, n, 0, 0);
        int v4 = RwlAddBuildVertexUv(end.x, start.y, 0, 0, 0, 0);
        RwlSetBuildFaceValue(1.0f);
        RwlAddBuildQuad(v1, v2, v3, v4);
    }
    RwlClump* clump = RwlEndClump();
    RwlEndModelling();
    ModelInstance* instance = FinishBuilt(clump, nullptr, nullptr, kind);
    GAME_ASSERT_AT(!instance->drawList, kSource, __LINE__);
    AddToDrawList(instance, gWallModels);
    // Must match the branches above: true just for the kinds that reached the last one. Strips
    // sort by their shifted corners and lie at height 0; the others use the given segment and
    // heights.
    bool strip = kind != 0 && kind != 2 && kind <= 100;
    instance->sortPoints[0] = strip ? Vec3{start.x, start.y, 0} : Vec3{x0, y0, 0};
    instance->sortPoints[1] = strip ? Vec3{end.x, end.y, 0} : Vec3{x1, y1, 0};
    instance->bottom = strip ? 0.0f : low;
    instance->top = strip ? 0.0f : high;
    return instance;
}

void BuildFencePanel(float u0, float repeat, float vTop, float vBottom, const Vec2& start,
                     const Vec2& end, float zBottom, float zTop) {
    // Adds the quad in both windings, so that panel and caps can be seen from either side.
    auto quad = [](int a, int b, int c, int d) {
        RwlAddBuildQuad(a, b, c, d);
        RwlAddBuildQuad(d, c, b, a);
    };
    // C++ leaves the order in which these arguments are evaluated open, so the quad relies on the
    // returned vertex numbers and not on the order of creation.
    quad(RwlAddBuildVertexUv(start.x, start.y, zBottom, u0, vBottom, 0),
         RwlAddBuildVertexUv(end.x, end.y, zBottom, repeat, vBottom, 0),
         RwlAddBuildVertexUv(end.x, end.y, zTop, repeat, vTop, 0),
         RwlAddBuildVertexUv(start.x, start.y, zTop, u0, vTop, 0));
    // Normal of the panel: (end - start, 0) x (0, 0, h), horizontal.
    float h = zTop - zBottom;
    float kx = (end.y - start.y) * h, ky = -(end.x - start.x) * h;
    float length = FloatSqrt(kx * kx + ky * ky);
    if (length > 0.0f) {
        // Scaled to an eighth of a unit, which makes each cap a quarter wide and centred on the
        // panel's end. For (0,0) to (10,0) the offset is (0,-0.125). A panel without length or
        // height has no normal and gets caps of no width.
        kx = kx / length / 8.0f;
        ky = ky / length / 8.0f;
    } else {
        kx = ky = 0.0f;
    }
    const Vec2 ends[2] = {start, end};
    // A cap shows only a sliver of the texture: with u0 = 0 and repeat 10, u runs from 0 to 10 /
    // 640, about 0.016.
    for (const Vec2& p : ends)
        quad(RwlAddBuildVertexUv(p.x + kx, p.y + ky, zBottom, u0, vBottom, 0),
             RwlAddBuildVertexUv(p.x - kx, p.y - ky, zBottom, repeat / 640.0f, vBottom, 0),
             RwlAddBuildVertexUv(p.x - kx, p.y - ky, zTop, repeat / 640.0f, vTop, 0),
             RwlAddBuildVertexUv(p.x + kx, p.y + ky, zTop, u0, vTop, 0));
}

ModelInstance* BuildFenceModel(int32_t /*kind*/, float x0, float y0, float x1, float y1,
                               float height) {
    // Both levels share this repeat count and differ only in texture. Upwards the texture repeats
    // once per 4 units, so a height of 8 gives 2.
    float n = FenceRepeatCount(Length(x0, y0, x1, y1));
    RwlClump* clumps[2];
    const char* textures[2] = {"fenceh", "fencem"};
    for (int i = 0; i < 2; ++i) {
        RwlBeginModelling();
        RwlBeginClump();
        RwlSetBuildSwitch(0);
        RwlSetBuildMode(2);
        UseTexture(textures[i]);
        BuildFencePanel(0.0f, n, 0.0f, height / 4.0f, Vec2{x0, y0}, Vec2{x1, y1}, 0.0f, height);
        clumps[i] = RwlEndClump();
        RwlEndModelling();
    }
    // There is no low level. Bottom and top are left alone here; BuildWallModel sets them after
    // the call.
    ModelInstance* instance = FinishBuilt(clumps[0], clumps[1], nullptr, 1);
    AddToDrawList(instance, gWallModels);
    instance->sortPoints[0] = Vec3{x0, y0, 0};
    instance->sortPoints[1] = Vec3{x1, y1, 0};
    return instance;
}

ModelInstance* BuildGroundLineModel(int32_t kind, float x0, float y0, float x1, float y1,
                                    float width) {
    const float L = Length(x0, y0, x1, y1);
    // Points from the end back to the start, so adding it at the start and subtracting it at the
    // end lengthens the line by half a width each way. From (0,0) to (10,0) with width 2 the line
    // runs from -1 to 11. A segment without length gives zero vectors and a quad of no area.
    Vec2 u{L > 0.0f ? (x0 - x1) / L : 0.0f, L > 0.0f ? (y0 - y1) / L : 0.0f};
    Vec2 start{x0 + u.x * width * 0.5f, y0 + u.y * width * 0.5f};
    Vec2 end{x1 - u.x * width * 0.5f, y1 - u.y * width * 0.5f};
    Vec2 nrm{-u.y, u.x};
    const float r = LineRepeatCount(L);
    // Measured from the centre line, so the levels are 1, 1.5 and 4 times the width: 2, 3 and 8
    // for width 2. The lengthening at the ends is the same for all three.
    const float halfWidths[3] = {width * 0.5f, width * 0.75f, width * 2.0f};
    const char* textures[3] = {kind == 5 ? "dotline" : "genline",
                               kind == 5 ? "dotlinem" : "genlinem",
                               kind == 5 ? "dotline" : "genline"};
    RwlClump* clumps[3];
    for (int i = 0; i < 3; ++i) {
        const float w = halfWidths[i];
        RwlBeginModelling();
        RwlBeginClump();
        RwlSetBuildSwitch(0);
        RwlSetBuildMode(2);
        UseTexture(textures[i]);
        RwlSetBuildFaceValue(0.5f);
        int v1 = RwlAddBuildVertexUv(start.x + w * nrm.x, start.y + w * nrm.y, 0, 0, 1, 0);
        int v2 = RwlAddBuildVertexUv(end.x + w * nrm.x, end.y + w * nrm.y, 0, r, 1, 0);
        int v3 = RwlAddBuildVertexUv(end.x - w * nrm.x, end.y - w * nrm.y, 0, r, 0, 0);
        int v4 = RwlAddBuildVertexUv(start.x - w * nrm.x, start.y - w * nrm.y, 0, 0, 0, 0);
        RwlAddBuildQuad(v1, v2, v3, v4);
        RwlAddBuildQuad(v4, v3, v2, v1);
        clumps[i] = RwlEndClump();
        RwlEndModelling();
    }
    ModelInstance* instance = FinishBuilt(clumps[0], clumps[1], clumps[2], kind);
    AddToDrawList(instance, gPanelModels, true);
    instance->sortPoints[0] = Vec3{x0, y0, 0};
    instance->sortPoints[1] = Vec3{x1, y1, 0};
    return instance;
}

RwlClump* BuildFloorModel(Scene3D* /*scene*/) {
    const int32_t width = gArenaGridWidth, height = gArenaGridHeight;
    // The code lambda does no range check of its own, so it is called only where this holds.
    // Without a usable grid the textured clump stays empty, but the plain floor is still built in
    // the default green.
    const bool gridOk = width > 0 && height > 0 && width * height <= kMaxArenaCells;
    auto code = [&](int r, int c) { return gArenaGrid[r * width + c]; };
    // The plain floor, coloured by the first cell; an earlier arena's plain floor goes.
    RwlDestroyClump(gPlainFloorClump);
    RwlBeginModelling();
    RwlBeginClump();
    int32_t first = gridOk ? code(0, 0) : 0;
    if (first == 1)
        RwlSetBuildColour(0.27f, 0.28f, 0.27f);
    else if (first == 2)
        RwlSetBuildColour(0.40f, 0.31f, 0.23f);
    else
        RwlSetBuildColour(0.20f, 0.45f, 0.10f);
    RwlSetBuildSurface(0.55f, 0.55f, 0.55f);
    int a = RwlAddBuildVertex(0, 0, 0), b = RwlAddBuildVertex(1000, 0, 0),
        c = RwlAddBuildVertex(1000, 1000, 0), d = RwlAddBuildVertex(0, 1000, 0);
    RwlAddBuildQuad(a, b, c, d);
    gPlainFloorClump = RwlEndClump();
    RwlEndModelling();
    GAME_ASSERT_AT(gPlainFloorClump, kSource, __LINE__);

    RwlBeginModelling();
    RwlBeginClump();
    RwlSetBuildSwitch(0);
    RwlSetBuildMode(2);
    RwlSetBuildSurface(1.0f, 0.0f, 0.0f);
    if (gridOk) {
        for (int r = 0; r < height; ++r)
            for (int col = 0; col < width; ++col) {
                // The texture has to be on the material before the cell's quad is added, hence one
                // call per cell.
                int32_t cell = code(r, col);
                UseTexture(cell == 1 ? "cement" : (cell == 2 ? "dirt" : "grass"));
                // The floor is 1000 by 1000 whatever the grid: with 10 columns, column 3 spans 300
                // to 400. A cell's right edge uses the same formula as its neighbour's left edge,
                // so the two meet exactly. Every cell repeats its texture 32 times each way.
                float fx0 = float(col) / float(width) * 1000.0f;
                float fx1 = float(col + 1) / float(width) * 1000.0f;
                float fy0 = float(r) / float(height) * 1000.0f;
                float fy1 = float(r + 1) / float(height) * 1000.0f;
                int v1 = RwlAddBuildVertexUv(fx0, fy0, 0, 0, 0, 0);
                int v2 = RwlAddBuildVertexUv(fx1, fy0, 0, 32, 0, 0);
                int v3 = RwlAddBuildVertexUv(fx1, fy1, 0, 32, 32, 0);
                int v4 = RwlAddBuildVertexUv(fx0, fy1, 0, 0, 32, 0);
                RwlAddBuildQuad(v1, v2, v3, v4);
            }
    }
    RwlClump* floor = RwlEndClump();
    RwlEndModelling();
    // Makes and at once gives back one instance per cell; codes other than 1 and 2 count as 0, the
    // same grouping as the grass texture above.
    if (gPreloadOnCreate && gridOk)
        for (int r = 0; r < height; ++r)
            for (int col = 0; col < width; ++col)
                ReleaseModelInstance(CreateModelInstance(
                    gModelScene, 21, code(r, col) == 1 || code(r, col) == 2 ? code(r, col) : 0));
    return floor;
}
