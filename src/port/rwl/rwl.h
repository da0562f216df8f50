// The 3D rendering library: a software renderer behind the operations the game calls.
// Objects are opaque handles; every operation is safe on a null handle (it does nothing and
// answers 0 or null). Matrices are 4 x 4 for row vectors (v' = v M), position in row 3.
// Output goes into 8-bit paletted or 16-bit (565 or 555) rasters.
#pragma once

#include "port/fourCharTag.h"

#include <cstdint>

namespace port::rwl {

struct RwlClump;
struct RwlScene;
struct RwlCamera;
struct RwlRaster;
struct RwlTexture;
struct RwlMaterial;
struct RwlMatrix;
struct RwlLight;
struct RwlStream;
struct RwlPolygon;

struct RwlV3d {
    float x, y, z;
};

// Palette entry: red, green, blue, flags (4 bytes).
struct RwlPaletteEntry {
    std::uint8_t red, green, blue, flags;
};

// Matrix modes.
inline constexpr int kRwlReplace = 1;    // m = x
inline constexpr int kRwlPreConcat = 2;  // m = x * m
inline constexpr int kRwlPostConcat = 3; // m = m * x

// Camera projections.
inline constexpr int kRwlPerspective = 1;
inline constexpr int kRwlParallel = 2;

// Search-path modes.
inline constexpr int kRwlSearchReplace = 1;
inline constexpr int kRwlSearchAppend = 3;

// Device info items. Item 4 writes the device's GDI palette (an HPALETTE of port::win32,
// owned by the library) and item 12 the address of the device record: their slot must hold
// a pointer (the game's size of 4 means one word).
inline constexpr int kRwlInfoDepth = 1;
inline constexpr int kRwlInfoPaletteRange = 3;
inline constexpr int kRwlInfoPalette = 4;
inline constexpr int kRwlInfoPaletteCount = 5;
inline constexpr int kRwlInfoPaletteFirst = 6;
inline constexpr int kRwlInfoDevice = 12;
inline constexpr int kRwlInfoNoAuxValue = 1001;

// Device controls.
inline constexpr int kRwlControlOutputSize = 1000;
inline constexpr int kRwlControlDepthCue = 1102;
inline constexpr int kRwlControlDepthCueColour = 1103;
inline constexpr int kRwlControlDepthCueOn = 1104;
inline constexpr int kRwlControlDither = 1105;
inline constexpr int kRwlControlResolution = 1106;
inline constexpr int kRwlControlOutput = 1107;
inline constexpr int kRwlControlDeviceLevel = 1108;

// Clump flag: draw both sides of every polygon.
inline constexpr int kRwlClumpTwoSided = 4;

// Device record answered by info item 12: name at the start, flags at byte 0x70.
struct RwlDeviceRecord {
    char name[0x70];
    std::uint32_t flags; // bit 2 (value 4): 3D accelerator
    std::uint32_t reserved[3];
};
inline constexpr std::uint32_t kRwlDevice3DAccelerator = 4;

// Record of device control 1000 (output size of a camera).
struct RwlOutputSize {
    RwlCamera* camera;
    std::int32_t width;
    std::int32_t height;
};

// Record of device control 1102 (depth cue): kind 1 linear, 2 exponential.
struct RwlDepthCue {
    std::int32_t kind;
    float nearDistance;
    float farDistance;
    float density;
};

// --- configuration of the stand-in (not game operations)

// Output format of the device: depth 8 or 16; at 16, greenBits 6 (565) or 5 (555). By
// default it follows the display stand-in's current mode and pixel format (read when the
// library opens, device info is asked, rasters are made and camera updates begin);
// SetDeviceFormat or VESKER_RWL_DEPTH fixes it, FollowDisplayFormat returns to following.
void SetDeviceFormat(int depth, int greenBits);
void FollowDisplayFormat();
int GetDeviceDepth();
int GetDeviceGreenBits();
// Whether device info reports a 3D accelerator (default: VESKER_RWL_ACCELERATOR=1).
void SetAcceleratorReported(bool reported);
// Device name in the device record (default "Software", VESKER_RWL_DEVICE overrides).
void SetDeviceName(const char* name);

// Shows a camera's image on a device context: the display stand-in registers this.
// pixels/pitch/depth describe the camera raster's viewport rectangle (x, y, width, height),
// to be shown at (x, y) scaled to outWidth x outHeight.
using ShowImageHook = void (*)(void* deviceContext, const void* pixels, int pitch, int depth,
                               const RwlPaletteEntry* palette, int x, int y, int width, int height,
                               int outWidth, int outHeight);
void SetShowImageHook(ShowImageHook hook);

// Last error text of a failed read (file, chunk or model), for tools and tests.
const char* RwlGetLastError();

// --- session and device
int RwlOpenLibrary(const char* driver, int option);
void RwlCloseLibrary();
int RwlIsLibraryOpen();
int RwlSetOpenOption(int option);
int RwlGetDeviceInfo(int item, void* out, int size);
int RwlDeviceControl(int code, int value, void* pointer, int size);
int RwlGetSessionMode();
int RwlSetSessionMode(int mode);
int RwlFinishStartUp();
int RwlBeginShutDown();
int RwlAddSearchPath(const char* directory, int mode);

// --- palette (8-bit device)
int RwlSetPaletteEntries(int first, int count, const RwlPaletteEntry* entries);
int RwlGetPaletteEntries(int first, int count, RwlPaletteEntry* entries);

// --- matrices and vectors
RwlMatrix* RwlCreateMatrix();
void RwlDestroyMatrix(RwlMatrix* matrix);
RwlMatrix* RwlGetScratchMatrix();
RwlMatrix* RwlCopyMatrix(const RwlMatrix* source, RwlMatrix* destination);
RwlMatrix* RwlSetMatrixIdentity(RwlMatrix* matrix);
RwlMatrix* RwlSetMatrixElements(RwlMatrix* matrix, const float elements[16]);
float RwlGetMatrixElement(const RwlMatrix* matrix, int row, int column);
RwlMatrix* RwlRotateMatrix(RwlMatrix* matrix, float axisX, float axisY, float axisZ, float degrees,
                           int mode);
RwlMatrix* RwlScaleMatrix(RwlMatrix* matrix, float x, float y, float z, int mode);
RwlMatrix* RwlTranslateMatrix(RwlMatrix* matrix, float x, float y, float z, int mode);
float RwlNormalizeVector(RwlV3d* vector);

// --- rasters
RwlRaster* RwlCreateRaster(int width, int height, int depth);
RwlRaster* RwlCreateRasterOnMemory(int width, int height, int pitch, void* pixels);
RwlRaster* RwlSetRasterMemory(RwlRaster* raster, int pitch, void* pixels);
void RwlDestroyRaster(RwlRaster* raster);
RwlRaster* RwlReadRaster(const char* path, int option);
RwlRaster* RwlReadMaskRaster(const char* name);
int RwlGetRasterWidth(const RwlRaster* raster);
int RwlGetRasterHeight(const RwlRaster* raster);
int RwlGetRasterDepth(const RwlRaster* raster);
int RwlGetRasterStride(const RwlRaster* raster);
void* RwlGetRasterPixels(RwlRaster* raster);
int RwlReleaseRasterPixels(RwlRaster* raster);

// --- textures and materials
// Textures are shared by file name without regard to case. Reading and finding both hand
// the caller a reference of its own, which RwlDestroyTexture gives back; the texture goes
// when its last holder (callers and materials) lets it go.
RwlTexture* RwlReadTexture(const char* path);
RwlTexture* RwlFindNamedTexture(const char* name);
void RwlDestroyTexture(RwlTexture* texture);
RwlTexture* RwlSetTextureMask(RwlTexture* texture, RwlRaster* mask);
RwlTexture* RwlAdvanceTextureFrame(RwlTexture* texture);
int RwlGetTextureFrame(const RwlTexture* texture);
int RwlGetTextureFrameCount(const RwlTexture* texture);

RwlMaterial* RwlCreateMaterial();
void RwlDestroyMaterial(RwlMaterial* material);
RwlMaterial* RwlDuplicateMaterial(const RwlMaterial* material);
RwlMaterial* RwlSetMaterialTexture(RwlMaterial* material, RwlTexture* texture);
RwlMaterial* RwlSetMaterialOpacity(RwlMaterial* material, float opacity);
float RwlGetMaterialOpacity(const RwlMaterial* material);
RwlMaterial* RwlSetMaterialColour(RwlMaterial* material, float red, float green, float blue);
RwlMaterial* RwlSetMaterialSurface(RwlMaterial* material, float ambient, float diffuse,
                                   float specular);
RwlMaterial* RwlSetMaterialOption(RwlMaterial* material, int option);

// --- scenes and lights
RwlScene* RwlCreateScene();
void RwlDestroyScene(RwlScene* scene);
RwlScene* RwlAddClumpToScene(RwlScene* scene, RwlClump* clump);
RwlClump* RwlRemoveClumpFromScene(RwlClump* clump);
RwlLight* RwlCreateLight();
void RwlDestroyLight(RwlLight* light);
RwlScene* RwlAddLightToScene(RwlScene* scene, RwlLight* light);
RwlLight* RwlRemoveLightFromScene(RwlLight* light);
int RwlGetSceneClumpCount(const RwlScene* scene);

// --- cameras
RwlCamera* RwlCreateCamera(int width, int height, RwlRaster* raster);
void RwlDestroyCamera(RwlCamera* camera);
RwlRaster* RwlGetCameraRaster(RwlCamera* camera);
RwlCamera* RwlSetCameraProjection(RwlCamera* camera, int projection);
int RwlGetCameraProjection(const RwlCamera* camera);
RwlCamera* RwlSetCameraPosition(RwlCamera* camera, float x, float y, float z);
RwlV3d* RwlGetCameraPosition(const RwlCamera* camera, RwlV3d* out);
RwlCamera* RwlSetCameraLookAt(RwlCamera* camera, float x, float y, float z);
RwlCamera* RwlSetCameraLookUp(RwlCamera* camera, float x, float y, float z);
RwlV3d* RwlGetCameraLookAt(const RwlCamera* camera, RwlV3d* out);
RwlV3d* RwlGetCameraLookUp(const RwlCamera* camera, RwlV3d* out);
RwlV3d* RwlGetCameraLookRight(const RwlCamera* camera, RwlV3d* out);
RwlCamera* RwlPointCameraAt(RwlCamera* camera, float x, float y, float z);
RwlCamera* RwlAdjustCamera(RwlCamera* camera, float rollDegrees);
RwlCamera* RwlSetCameraViewport(RwlCamera* camera, int x, int y, int width, int height);
RwlCamera* RwlSetCameraViewWindow(RwlCamera* camera, float width, float height);
void RwlGetCameraViewWindow(const RwlCamera* camera, float* width, float* height);
void RwlGetCameraViewport(const RwlCamera* camera, int* x, int* y, int* width, int* height);
RwlCamera* RwlSetCameraBackdrop(RwlCamera* camera, RwlRaster* raster);
RwlCamera* RwlSetCameraBackdropOffset(RwlCamera* camera, int x, int y);
RwlCamera* RwlSetCameraBackdropViewport(RwlCamera* camera, int x, int y, int width, int height);
RwlCamera* RwlSetCameraBackgroundColour(RwlCamera* camera, float red, float green, float blue);
int RwlGetCameraAuxValue(const RwlCamera* camera);
RwlCamera* RwlBeginCameraUpdate(RwlCamera* camera, void* target);
RwlCamera* RwlEndCameraUpdate(RwlCamera* camera);
RwlCamera* RwlInvalidateCameraRect(RwlCamera* camera, int x, int y, int width, int height);
RwlCamera* RwlMarkCameraRect(RwlCamera* camera, int x, int y, int width, int height);
RwlCamera* RwlClearCamera(RwlCamera* camera);
RwlScene* RwlRenderScene(RwlScene* scene);
// Frames are drawn in horizontal bands by this many threads (1..8; the picture is the same
// at any count), or with 0 by as many as pay: the CPUs the process may use (its affinity and
// CPU quota) up to 8 where a frame has enough to draw and bands prove faster than one thread,
// else one. The default is VESKER_RWL_THREADS, else 0 (one in headless runs).
void RwlSetRenderThreads(int threads);
int RwlGetRenderThreads();
RwlClump* RwlRenderClump(RwlClump* clump);
RwlCamera* RwlShowCameraImage(RwlCamera* camera, void* deviceContext);

// --- clumps
using RwlClumpCallback = RwlClump* (*)(RwlClump* part, void* data);
using RwlPolygonCallback = RwlPolygon* (*)(RwlPolygon* polygon, void* data);

RwlClump* RwlReadClumpFile(const char* name);
void RwlDestroyClump(RwlClump* clump);
// Clumps made and not yet destroyed, parts and copies included: what a caller holds or leaked.
int RwlGetLiveClumpCount();
RwlClump* RwlDuplicateClump(const RwlClump* clump);
RwlClump* RwlAddChildClump(RwlClump* parent, RwlClump* child);
RwlClump* RwlRemoveChildClump(RwlClump* child);
RwlClump* RwlGetClumpParent(const RwlClump* clump);
RwlClump* RwlSetClumpFlags(RwlClump* clump, int flags);
RwlClump* RwlSetClumpData(RwlClump* clump, void* data);
void* RwlGetClumpData(const RwlClump* clump);
std::int32_t RwlGetClumpTag(const RwlClump* clump);
RwlClump* RwlSetClumpTag(RwlClump* clump, std::int32_t tag);
RwlClump* RwlFindTaggedClump(RwlClump* clump, std::int32_t tag);
RwlClump* RwlForEachClumpPart(RwlClump* clump, RwlClumpCallback callback, void* data);
int RwlGetClumpPartCount(const RwlClump* clump);
RwlMatrix* RwlGetClumpMatrix(const RwlClump* clump, RwlMatrix* out);
RwlMatrix* RwlGetClumpWorldMatrix(const RwlClump* clump, RwlMatrix* out);
RwlClump* RwlTransformClump(RwlClump* clump, const RwlMatrix* matrix, int mode);
RwlClump* RwlTransformClumpJoint(RwlClump* clump, const RwlMatrix* matrix, int mode);
// Vertices are numbered from 1, as in the text model format.
int RwlGetClumpVertexCount(const RwlClump* clump);
RwlV3d* RwlGetClumpVertex(const RwlClump* clump, int vertex, RwlV3d* out);
RwlClump* RwlSetClumpVertex(RwlClump* clump, int vertex, const RwlV3d* position);
RwlClump* RwlSetClumpVertexUv(RwlClump* clump, int vertex, float u, float v);
int RwlGetClumpVertexUv(const RwlClump* clump, int vertex, float* u, float* v);
int RwlGetClumpPolygonCount(const RwlClump* clump);
int RwlGetClumpBoundingBox(const RwlClump* clump, RwlV3d* minimum, RwlV3d* maximum);
RwlClump* RwlForAllClumpPolygons(RwlClump* clump, RwlPolygonCallback callback, void* data);
RwlPolygon* RwlSetPolygonMaterial(RwlPolygon* polygon, RwlMaterial* material);
RwlMaterial* RwlGetPolygonMaterial(const RwlPolygon* polygon);

// Visits every polygon of the clump and its parts with the material (the game's call shape).
inline RwlClump* RwlForAllClumpPolygons(RwlClump* clump,
                                        RwlPolygon* (*callback)(RwlPolygon*, RwlMaterial*),
                                        RwlMaterial* material) {
    struct Bound {
        RwlPolygon* (*fn)(RwlPolygon*, RwlMaterial*);
        RwlMaterial* material;
    } bound{callback, material};
    return RwlForAllClumpPolygons(
        clump,
        [](RwlPolygon* polygon, void* data) -> RwlPolygon* {
            auto* b = static_cast<Bound*>(data);
            return b->fn(polygon, b->material);
        },
        &bound);
}

// --- immediate model building
int RwlBeginModelling();
int RwlEndModelling();
int RwlBeginClump();
RwlClump* RwlEndClump();
int RwlSetBuildSwitch(int value);
int RwlSetBuildMode(int mode);
int RwlSetBuildFaceValue(float value);
int RwlSetBuildColour(float red, float green, float blue);
int RwlSetBuildSurface(float ambient, float diffuse, float specular);
int RwlSetBuildOpacity(float opacity);
RwlMaterial* RwlGetBuildMaterial();
int RwlAddBuildVertex(float x, float y, float z);
int RwlAddBuildVertexUv(float x, float y, float z, float u, float v, int flags);
int RwlAddBuildTriangle(int v1, int v2, int v3);
int RwlAddBuildQuad(int v1, int v2, int v3, int v4);

// --- chunk streams
inline constexpr std::uint32_t kRwlChunkClump = FourCharTag("CLUM");
inline constexpr std::uint32_t kRwlChunkTexture = FourCharTag("TEXU");
inline constexpr std::uint32_t kRwlChunkRaster = FourCharTag("RAST");

// kind 2 = file; access 1 = read.
RwlStream* RwlOpenStream(int kind, int access, const char* path);
int RwlFindChunk(RwlStream* stream, std::uint32_t chunkId);
int RwlReadChunkObject(RwlStream* stream, std::uint32_t chunkId, void* resultPointer, int option);
int RwlCloseStream(RwlStream* stream, int option);

} // namespace port::rwl
