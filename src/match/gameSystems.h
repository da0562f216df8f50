// The parts of match play that outlive a match: the one-time start-up and shut-down of the
// game systems, the scene, the two 640 x 480 view cameras and the rider portraits.
#pragma once

#include <cstdint>

class Pixmap;
class Scene3D;
class ViewCamera;
namespace port::rwl {
struct RwlCamera;
struct RwlScene;
} // namespace port::rwl

inline constexpr int32_t kPortraitCount = 8;
inline constexpr int32_t kViewCameraWidth = 640;
inline constexpr int32_t kViewCameraHeight = 480;
inline constexpr float kViewFieldOfView = 60.0f;

// The match's scene; null before the start-up.
extern Scene3D* gScene;
// The 3D-library scene into which models with children are put for drawing.
extern port::rwl::RwlScene* gWorldScene;
// Rider portraits by rider type (data\hud); every slot holds a raster after the start-up.
extern Pixmap* gPortraits[kPortraitCount];
// The raster names of the portraits, by rider type.
extern const char* const kPortraitNames[kPortraitCount];
// The two views: the first is the one rendered, the second is made but never active.
extern ViewCamera* gFirstViewCamera;
extern ViewCamera* gSecondViewCamera;

void StartUpGameSystems();
void ShutDownGameSystems();
// Makes the scene and views when missing and sizes the active view (gActiveView stays null
// when no view could be made).
void SetUpCameras(int width, int height);
// The 3D-library camera of the first view; null without one.
port::rwl::RwlCamera* GetFirstViewCamera();
// Loads the 8 portraits from the HUD picture directory; a missing one is a keyed blank (one
// warning for all).
void LoadRiderPortraits();
// The portrait of a rider type; a type outside 0..7 gives portrait 0 (null before start-up).
Pixmap* GetPortrait(int32_t riderType);
// Width and height of a rider type's portrait; 0 without one.
int32_t GetPortraitWidth(int32_t riderType);
int32_t GetPortraitHeight(int32_t riderType);
// The render-flags word of the detail settings: 4, 8 or 0 by model detail, + 2 without
// floor textures; stored into each view that exists.
uint32_t ViewRenderFlags();
void ApplyViewRenderFlags();
// The detail settings into the views: the render flags, half or full render resolution by
// the low-resolution setting, and the crop of the cropping setting.
void ApplyViewDetail();
