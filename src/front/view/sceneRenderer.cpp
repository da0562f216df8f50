/*
 * Draws the 3D scene for a camera and manages the sky and its palette. Render brackets the work
 * between the camera's begin and end calls: DrawSky loads the sky if the choice has changed and
 * places it at the horizon, CullModels fills in the view-space data of the models, and the floor,
 * panels and depth-sorted models follow. Culling has to come before sorting, since it rewrites the
 * wall end points from which the depth keys are made. LoadGamePalette combines HUD and sky colours
 * into gGamePalette, which this code shares with the game view.
 */
#include "front/view/sceneRenderer.h"

#include "front/models/builtModels.h"
#include "front/models/modelCache.h"
#include "front/models/modelFiles.h"
#include "front/models/modelInstance.h"
#include "front/view/gameView.h"
#include "front/view/sortedDraw.h"
#include "match/gameSystems.h"
#include "platform/core/devFile.h"
#include "platform/core/fastSqrt.h"
#include "platform/core/floatMath.h"
#include "platform/core/gameAssert.h"
#include "platform/core/ptrArray.h"
#include "platform/core/settings.h"
#include "platform/display/acceleratedDisplay.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/rsutils.h"
#include "world/level.h"

#include <cstdio>
#include <cstring>

using namespace port::rwl;

// The last heading DrawSky accepted, in radians from 0 to pi, before the mirroring for the west
// half. It is global, so all renderers share it.
float gSkyAngle = 0.0f;
DisplayPalette* gGamePalette = nullptr;

namespace {

constexpr const char* kSource = "sceneRenderer";

Vec3 ToVec(const RwlV3d& v) {
    return {v.x, v.y, v.z};
}

ModelInstance* At(PtrArray* list, int i) {
    return static_cast<ModelInstance*>(list->items[i]);
}

// A colour channel of a 16-bit pixel scaled to 0..255.
int Channel(uint32_t pixel, uint32_t mask, uint32_t shift) {
    uint32_t largest = mask >> shift;
    // An empty mask would otherwise divide by zero. For a 6-bit green mask of 0x07E0 with shift 5,
    // largest is 63, and a channel value of 32 becomes 32 * 255 / 63 = 129.
    if (largest == 0) return 0;
    return int(((pixel & mask) >> shift) * 255u / largest);
}

// The camera's background from the first pixel of the sky.
void BackgroundFromFirstPixel(RwlCamera* camera, RwlRaster* raster) {
    int32_t depth = 0;
    if (!RwlGetDeviceInfo(kRwlInfoDepth, &depth, 4)) return;
    auto* pixels = static_cast<const uint8_t*>(RwlGetRasterPixels(raster));
    GAME_ASSERT_AT(pixels, kSource, __LINE__);
    if (!pixels) return;
    // A red of -1 marks a depth other than 8 or 16, for which the background colour is left as it
    // was.
    int red = -1, green = 0, blue = 0;
    if (depth == 8) {
        RwlPaletteEntry entry{};
        RwlGetPaletteEntries(pixels[0], 1, &entry);
        red = entry.red, green = entry.green, blue = entry.blue;
    } else if (depth == 16) {
        uint16_t pixel;
        std::memcpy(&pixel, pixels, sizeof pixel);
        // The display's channel masks; without a display the library's own format.
        bool known = gRedPixelFormat.mask && gGreenPixelFormat.mask && gBluePixelFormat.mask;
        bool is555 = GetDeviceGreenBits() == 5;
        uint32_t rm = known ? gRedPixelFormat.mask : (is555 ? 0x7C00u : 0xF800u);
        uint32_t rs = known ? gRedPixelFormat.shift : (is555 ? 10u : 11u);
        uint32_t gm = known ? gGreenPixelFormat.mask : (is555 ? 0x03E0u : 0x07E0u);
        uint32_t gs = known ? gGreenPixelFormat.shift : 5u;
        uint32_t bm = known ? gBluePixelFormat.mask : 0x001Fu;
        uint32_t bs = known ? gBluePixelFormat.shift : 0u;
        red = Channel(pixel, rm, rs), green = Channel(pixel, gm, gs), blue = Channel(pixel, bm, bs);
    }
    if (red >= 0)
        RwlSetCameraBackgroundColour(camera, float(red) / 255.0f, float(green) / 255.0f,
                                     float(blue) / 255.0f);
    RwlReleaseRasterPixels(raster);
}

void TakeSkyOff(SceneRenderer* renderer) {
    if (!renderer->skyRaster) return;
    // The camera lets go of the raster before it is destroyed, so it does not keep a pointer to
    // freed data.
    RwlSetCameraBackdrop(renderer->camera, nullptr);
    RwlDestroyRaster(renderer->skyRaster);
    renderer->skyRaster = nullptr;
}

} // namespace

SceneRenderer::SceneRenderer(Scene3D* owner, int32_t width, int32_t height, RwlRaster* raster)
    : SceneCamera(owner, width, height, raster) {
    RwlV3d p{0, 0, 0};
    RwlGetCameraPosition(camera, &p);
    eye = ToVec(p);
}

SceneRenderer::~SceneRenderer() {
    if (skyRaster) RwlSetCameraBackdrop(camera, nullptr);
    RwlDestroyRaster(skyRaster);
    skyRaster = nullptr;
}

// Bit 1 of the flags clears from the horizon and bit 2 draws the models; the sky is drawn for
// either, and with neither set nothing happens. Models are drawn only when this renderer's scene
// is gScene, because the model lists are global.
void SceneRenderer::Render(int32_t flags, void* target) {
    if (!(flags & 3)) return;
    RwlBeginCameraUpdate(camera, target);
    DrawSky(flags & 1);
    if ((flags & 2) && scene && scene == gScene) {
        GetPosition(&eye);
        RwlV3d f{0, 1, 0}, u{0, 0, 1}, r{1, 0, 0};
        RwlGetCameraLookAt(camera, &f);
        RwlGetCameraLookUp(camera, &u);
        RwlGetCameraLookRight(camera, &r);
        forward = ToVec(f), up = ToVec(u), right = ToVec(r);
        // Takes up before right, whereas ToCameraSpace takes right before up; swapping them would
        // compile without complaint.
        CullModels(eye, forward, up, right);
        if (gFloorTextures) {
            // Floor models are drawn first and without culling, so everything after them lands on
            // top.
            for (int i = 0; gFloorModels && i < gFloorModels->count; ++i) {
                RwlClump* clump = At(gFloorModels, i)->PrepareClump();
                GAME_ASSERT_AT(clump, kSource, __LINE__);
                if (clump) RwlRenderClump(clump);
            }
        } else {
            GAME_ASSERT_AT(gPlainFloorClump, kSource, __LINE__);
            if (gPlainFloorClump) RwlRenderClump(gPlainFloorClump);
        }
        if (gShadows && gPanelModels)
            for (int i = 0; i < gPanelModels->count; ++i) {
                ModelInstance* m = At(gPanelModels, i);
                // Zero is the state of a model that CullModels found in view; hidden and culled
                // panels are skipped.
                if (m->renderState != 0) continue;
                if (RwlClump* clump = m->PrepareClump()) RwlRenderClump(clump);
            }
        int sceneCount = gSceneModels ? gSceneModels->count : 0;
        int wallCount = gWallModels ? gWallModels->count : 0;
        for (int i = 0; i < sceneCount; ++i) {
            ModelInstance* m = At(gSceneModels, i);
            // Depth along the view direction, measured in the ground plane only, so the height of
            // a model does not affect its place in the order.
            m->depthKey = (m->position.x - eye.x) * forward.x + (m->position.y - eye.y) * forward.y;
        }
        for (int i = 0; i < wallCount; ++i) {
            ModelInstance* m = At(gWallModels, i);
            // A wall is keyed by the middle of its two sort points, which CullModels has just
            // replaced with the silhouette ends where the wall has a footprint.
            float mx = (m->sortPoints[0].x + m->sortPoints[1].x) * 0.5f;
            float my = (m->sortPoints[0].y + m->sortPoints[1].y) * 0.5f;
            m->depthKey = (mx - eye.x) * forward.x + (my - eye.y) * forward.y;
        }
        // The cast gives the list's own array, so sorting reorders gSceneModels and gWallModels
        // themselves. An index into either list does not stay with the same model from frame to
        // frame.
        ModelInstance** sceneItems =
            sceneCount ? reinterpret_cast<ModelInstance**>(gSceneModels->items) : nullptr;
        ModelInstance** wallItems =
            wallCount ? reinterpret_cast<ModelInstance**>(gWallModels->items) : nullptr;
        SortModelsByDepth(sceneCount, sceneItems);
        SortModelsByDepth(wallCount, wallItems);
        DrawSortedModels(eye, sceneCount, sceneItems, wallCount, wallItems);
    }
    RwlEndCameraUpdate(camera);
}

// Called for every sky drawn, so it returns early unless the sky number or the resolution has
// changed. Both are recorded before loading, so a raster that fails to load leaves the sky off
// without being tried again each frame.
void SceneRenderer::LoadSky() {
    const int32_t sky = ChooseSkyIndex();
    const int32_t half = GetRenderResolution();
    if (!gBackdrop) {
        // Nothing to take off when no sky was loaded.
        TakeSkyOff(this);
        // Matches no loaded sky once the backdrop is switched off, so switching it on again forces
        // a load.
        skyNumber = -1;
        return;
    }
    if (half == skyResolution && sky == skyNumber) return;
    skyResolution = half;
    skyNumber = sky;
    TakeSkyOff(this);
    // A number outside 1 to 19 uses sky 1. Sky 7 loads the palette sky7pal and the raster sky7, or
    // sky7_5 at half resolution.
    const unsigned n = sky >= 1 && sky <= 19 ? unsigned(sky) : 1u;
    char paletteName[16], rasterName[16];
    std::snprintf(paletteName, sizeof paletteName, "sky%upal", n);
    // The palette is in place before the raster is loaded, and BackgroundFromFirstPixel later
    // looks up its colour there on an 8-bit display.
    LoadGamePalette("hud12", paletteName);
    if (gDisplay) {
        gDisplay->SetPalette(gGamePalette);
        gDisplay->RealizePalette();
    }
    std::snprintf(rasterName, sizeof rasterName, half ? "sky%u_5" : "sky%u", n);
    RwlRaster* raster = LoadRasterImage(rasterName, 16);
    if (!raster) return;
    skyRaster = raster;
    RwlSetCameraBackdrop(camera, raster);
    RwlSetCameraBackdropViewport(camera, 0, 0, 320, 240);
    BackgroundFromFirstPixel(camera, raster);
}

int SceneRenderer::DrawSky(int clear) {
    LoadSky();
    RwlV3d f{0, 1, 0};
    RwlGetCameraLookAt(camera, &f);
    const int32_t H = viewportHeight, W = viewportWidth;
    const int32_t horizon = HorizonRow(f.z, H);
    if (skyRaster) {
        RwlSetCameraBackdropViewport(camera, 0, 0, W, H);
        const int32_t skyWidth = RwlGetRasterWidth(skyRaster);
        const int32_t skyHeight = RwlGetRasterHeight(skyRaster);
        RwlV3d heading{f.x, f.y, 0.0f};
        RwlNormalizeVector(&heading);
        // Rounding can leave a normalised component just outside -1 to 1, where the arc cosine is
        // undefined.
        float y = FloatClamp(heading.y, -1.0f, 1.0f);
        float angle = FloatAcos(y);
        float difference = angle - gSkyAngle;
        // A turn of less than about 1/512 of a circle since the accepted heading keeps the old
        // angle, so the sky does not jitter. The comparison is made before the mirroring, on the
        // same range that gSkyAngle holds.
        if (difference <= 0.012271836f && difference >= -0.012271836f)
            angle = gSkyAngle;
        else
            gSkyAngle = angle;
        // The arc cosine covers only half a circle; a negative x selects the other half. For a sky
        // 1024 wide, heading along +x gives a quarter turn and offset 256, and along -x three
        // quarters and offset 768.
        if (heading.x < 0.0f) angle = 6.28318f - angle;
        int32_t offset = FloatToNearestInt(float(skyWidth) * angle * 0.159155f);
        if (gDisplay && gDisplay->kind == kDisplayAccelerated && gCardId == 0 && offset % 2 == 0)
            ++offset;
        RwlSetCameraBackdropOffset(camera, offset, 0);
        // Puts the middle row of the sky image on the horizon.
        RwlSetCameraBackdropViewport(camera, 0, horizon - skyHeight / 2, W, skyHeight);
    }
    if (clear) {
        RwlMarkCameraRect(camera, 0, horizon, W, H);
        RwlClearCamera(camera);
    }
    return 1;
}

// Moves each wall, scene and panel model into camera space and records its view points, distance
// and render state. Models marked kRenderHidden are skipped and keep that state; the others are
// judged afresh in each call, so a model culled in one frame can return in the next.
void SceneRenderer::CullModels(const Vec3& eyePoint, const Vec3& f, const Vec3& u, const Vec3& r) {
    const float back = -21.21321f;
    // The apex lies about 21.2 units behind the eye, so every camera-space depth below is larger
    // by that amount than the depth from the eye itself.
    const Vec3 apex{eyePoint.x + f.x * back, eyePoint.y + f.y * back, eyePoint.z + f.z * back};
    auto segment = [&](ModelInstance* m, bool useFootprint) {
        Vec3 a = m->sortPoints[0], b = m->sortPoints[1];
        if (useFootprint && m->footprint) {
            int first = 0, last = 0;
            FindFootprintSilhouette(eyePoint, m->footprint, m->sideA, m->sideB, &first, &last);
            if (first != last) {
                a = {m->footprint[first][0], m->footprint[first][1], 0.0f};
                b = {m->footprint[last][0], m->footprint[last][1], 0.0f};
            } else {
                // Equal corners mean that the eye is inside the footprint, which then has no
                // silhouette. A segment one unit ahead of the eye, reaching one unit to each side,
                // stands in for it.
                a = {eyePoint.x + f.x + r.x, eyePoint.y + f.y + r.y, eyePoint.z + f.z + r.z};
                b = {eyePoint.x + f.x - r.x, eyePoint.y + f.y - r.y, eyePoint.z + f.z - r.z};
            }
            // The back-to-front pass sorts the footprint by these ends.
            m->sortPoints[0] = a;
            m->sortPoints[1] = b;
        }
        ToCameraSpace(&a, apex, f, r, u);
        ToCameraSpace(&b, apex, f, r, u);
        // The end with the greater depth goes first.
        m->viewPoints[0] = a.y >= b.y ? a : b;
        m->viewPoints[1] = a.y >= b.y ? b : a;
        m->SetDistanceToSegment(a.x, a.y, b.x, b.y, 0.0f, 0.0f);
        m->renderState = m->IsSegmentOutsideView(a, b);
    };
    auto point = [&](ModelInstance* m) {
        Vec3 p = m->position;
        ToCameraSpace(&p, apex, f, r, u);
        m->viewPoints[0] = p;
        m->SetDistanceToPoint(p.x, p.y, 0.0f, 0.0f);
        m->renderState = m->IsOutsideView(p);
    };
    for (int i = 0; gWallModels && i < gWallModels->count; ++i) {
        ModelInstance* m = At(gWallModels, i);
        if (m->renderState != kRenderHidden) segment(m, true);
    }
    for (int i = 0; gSceneModels && i < gSceneModels->count; ++i) {
        ModelInstance* m = At(gSceneModels, i);
        if (m->renderState != kRenderHidden) point(m);
    }
    for (int i = 0; gPanelModels && i < gPanelModels->count; ++i) {
        ModelInstance* m = At(gPanelModels, i);
        if (m->renderState == kRenderHidden) continue;
        if (m->kind == kInstanceKindBuilt)
            segment(m, false);
        else
            point(m);
    }
}

// Screen row of the horizon for a view direction whose vertical part is forwardZ. z * r is the
// tangent of the pitch, and the clamp keeps 1 - z * z well above zero. At height 480 a level view
// gives 240 + 30 = 270; looking up with z = 0.6 adds 1.75 * 240 * 0.75 = 315, giving about 585,
// below the screen.
int32_t HorizonRow(float forwardZ, int32_t height) {
    const float z = FloatClamp(forwardZ, -0.76f, 0.76f);
    const int32_t half = height / 2;
    const float r = FastRecipSqrt(1.0f - z * z);
    return FloatToNearestInt(float(half) + 1.75f * float(half) * z * r) + (height > 240 ? 30 : 15);
}

// Shell sort in place, greatest depth key first, so that far models come before near ones. Models
// with equal keys may change places.
void SortModelsByDepth(int count, ModelInstance** items) {
    if (!items || count < 2) return;
    int h = 1;
    while (h <= count) h = 3 * h + 1;
    do {
        h /= 3;
        // The starting gap can equal the count and is then passed over: 4 items run h up to 13,
        // the first gap is 4, and only the pass with gap 1 does any work.
        if (h < count) {
            for (int i = h; i < count; ++i) {
                ModelInstance* item = items[i];
                int j = i;
                while (j >= h && items[j - h]->depthKey < item->depthKey) {
                    items[j] = items[j - h];
                    j -= h;
                }
                items[j] = item;
            }
        }
    } while (h > 1);
}

// The result holds the offset along right in x, the depth along forward in y and the height along
// up in z. The three axes must be unit vectors at right angles for these to be distances.
void ToCameraSpace(Vec3* point, const Vec3& apex, const Vec3& f, const Vec3& r, const Vec3& u) {
    Vec3 d{point->x - apex.x, point->y - apex.y, point->z - apex.z};
    *point = {d.x * r.x + d.y * r.y + d.z * r.z, d.x * f.x + d.y * f.y + d.z * f.z,
              d.x * u.x + d.y * u.y + d.z * u.z};
}

// Finds the two footprint corners that bound its outline as seen from the eye. The eye falls into
// one of nine zones around the rectangle, before, within or beyond each side, and the table names
// the corners for that zone; the middle one returns corner 0 twice.
void FindFootprintSilhouette(const Vec3& eyePoint, const float (*fp)[2], float sideA, float sideB,
                             int* first, int* last) {
    float ux = fp[1][0] - fp[0][0], uy = fp[1][1] - fp[0][1];
    float vx = fp[3][0] - fp[0][0], vy = fp[3][1] - fp[0][1];
    float dx = eyePoint.x - fp[0][0], dy = eyePoint.y - fp[0][1];
    // The edges are not normalised, so an eye level with corner 1 gives the squared length of that
    // side; sideA and sideB are compared on that scale. For a 10 by 10 square at the origin with
    // limits of 100, an eye at -5, 5 gives a = -50 and b = 50, zone 0, 1, and corners 3 and 0.
    float a = dx * ux + dy * uy, b = dx * vx + dy * vy;
    int ai = a < 0.0f ? 0 : (a < sideA ? 1 : 2);
    int bi = b < 0.0f ? 0 : (b < sideB ? 1 : 2);
    static const int kTable[3][3][2] = {
        {{3, 1}, {3, 0}, {2, 0}}, {{0, 1}, {0, 0}, {2, 3}}, {{0, 2}, {1, 2}, {1, 3}}};
    *first = kTable[ai][bi][0];
    *last = kTable[ai][bi][1];
}

// Loads HUD colours followed by sky colours into the free part of the device palette, then
// rebuilds gGamePalette from the whole palette. When no colours can be read it prints a warning
// and keeps the old palette; without a display only the device entries change.
void LoadGamePalette(const char* hudRasterName, const char* skyPaletteName) {
    int first = 10, count = 236;
    GetFreePaletteRange(&first, &count);
    if (first < 0 || first > 255) first = 10;
    // Keeps first + count within the 256 entries of a palette.
    if (count < 0 || count > 256 - first) count = 256 - first;
    port::win32::PALETTEENTRY entries[256] = {};
    int next = 0;
    if (hudRasterName && skyPaletteName) {
        char hudPath[kPathBufferSize], skyPath[kPathBufferSize];
        if (MakePath(hudPath, nullptr, "data/hud", hudRasterName, "bmp") &&
            MakePath(skyPath, nullptr, "data/rasters", skyPaletteName, "bmp")) {
            next = LoadPaletteRange(hudPath, entries, 0, 216);
            // Sky colours start where the HUD colours ended; 216 and 20 together fill the default
            // count of 236.
            next = LoadPaletteRange(skyPath, entries, next, 20);
        }
    }
    // A smaller free range cuts from the end, so the sky loses colours first: with 220 entries
    // only 4 of its 20 remain.
    if (next > count) next = count;
    if (next <= 0) {
        std::printf("Warning: couldn't find palette!\n");
        return;
    }
    RwlPaletteEntry device[256];
    for (int i = 0; i < next; ++i)
        device[i] = {entries[i].peRed, entries[i].peGreen, entries[i].peBlue, 0};
    RwlSetPaletteEntries(first, next, device);
    if (!gDisplay) return;
    port::win32::HPALETTE gdiPalette = nullptr;
    if (!RwlGetDeviceInfo(kRwlInfoPalette, &gdiPalette, int(sizeof gdiPalette)) || !gdiPalette)
        return;
    port::win32::PALETTEENTRY all[256] = {};
    // Reads back all 256 entries so that the new palette also holds those outside the range
    // written above.
    port::win32::GetPaletteEntries(gdiPalette, 0, 256, all);
    uint8_t colours[256 * 3];
    for (int i = 0; i < 256; ++i) {
        colours[i * 3] = all[i].peRed;
        colours[i * 3 + 1] = all[i].peGreen;
        colours[i * 3 + 2] = all[i].peBlue;
    }
    if (gGamePalette) gDisplay->FreePalette(gGamePalette);
    gGamePalette = gDisplay->CreatePalette(0, 256, all, colours);
}

// Applies the same fallback to sky 1 as LoadSky, but does not select the new palette on the
// display.
void LoadSkyPalette(int32_t sky) {
    char name[16];
    std::snprintf(name, sizeof name, "sky%dpal", sky >= 1 && sky <= 19 ? int(sky) : 1);
    LoadGamePalette("hud12", name);
}

int RealizeDisplayPalette() {
    if (!gDisplay) return 0;
    gDisplay->RealizePalette();
    return 1;
}
