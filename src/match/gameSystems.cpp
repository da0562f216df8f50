/*
 * Starts and stops the systems that match play runs on, and keeps the scene, the two view cameras
 * and the rider portraits in the globals below. SetUpCameras can be called again for a new size;
 * it makes the scene and views only when they are missing. The detail settings reach the views
 * through ApplyViewDetail. The shut-down goes from the users to what they use: level, portraits,
 * recorder and views before the model manager and the 3D library.
 */
#include "match/gameSystems.h"

#include "match/frontServices.h"
#include "match/playState.h"
#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/scene3D.h"
#include "platform/shell/main.h"
#include "port/rwl/rwl.h"
#include "world/animationLibrary.h"
#include "world/frameLoop.h"
#include "world/level.h"
#include "world/replayRecorder.h"

#include <cstdio>
#include <cstring>
#include <string>

Pixmap* gPortraits[kPortraitCount] = {};
const char* const kPortraitNames[kPortraitCount] = {"face0", "face1", "face2", "face3",
                                                    "face4", "face5", "face6", "face7"};
ViewCamera* gFirstViewCamera = nullptr;
ViewCamera* gSecondViewCamera = nullptr;
Scene3D* gScene = nullptr;
port::rwl::RwlScene* gWorldScene = nullptr;

namespace {

constexpr int32_t kReplayWindowTicks = 480;
// The size of the blank that stands in for a missing portrait.
constexpr int32_t kBlankPortraitSize = 32;

// Handles waiting window messages so that the window goes on answering during a long start-up; the
// code that is filled in is dropped.
void PumpBetweenSteps() {
    int code = 0;
    PumpMessages(&code);
}

// Does nothing when the scene exists, so both the start-up and SetUpCameras may call it.
// gModelScene gets the same scene, and the harpoon turrets create their models in it.
void MakeScene() {
    if (gScene) return;
    gScene = new Scene3D;
    gModelScene = gScene;
}

// A keyed blank of the portrait size: a missing picture never leaves a slot empty.
Pixmap* MakeBlankPortrait() {
    if (!gDisplay) return nullptr;
    Pixmap* blank =
        gDisplay->CreatePixmap(kBlankPortraitSize, kBlankPortraitSize, 1, nullptr, 0, nullptr);
    if (!blank) return nullptr;
    const uint32_t key = blank->GetColorKey();
    // The whole blank is filled with its own colour key, so it shows nothing but still has a width
    // and height for the layout.
    blank->FillRect(key, 0, 0, blank->width, blank->height);
    return blank;
}

} // namespace

void LoadRiderPortraits() {
    if (!gDisplay) return;
    // Kept here and set again at the end, so the display ends with the palette it began with,
    // whatever the loads select.
    DisplayPalette* remembered = gDisplay->currentPalette;
    bool warned = false;
    for (int32_t type = 0; type < kPortraitCount; ++type) {
        delete gPortraits[type];
        gPortraits[type] = nullptr;
        // The lookup gives back the bare name when the picture is not there: no load (and
        // no error box of the loader) is tried then.
        const char* path = GetFrontEndFilePath(3, kPortraitNames[type]);
        Pixmap* picture = std::strcmp(path, kPortraitNames[type]) != 0
                              ? gDisplay->LoadPixmap(path, 1, 0)
                              : nullptr;
        // A pixmap can come back non-null yet not valid; it is freed and then treated like a
        // missing one.
        if (picture && !picture->valid) {
            delete picture;
            picture = nullptr;
        }
        if (picture) {
            // The top left pixel gives the see-through colour, so that corner of a portrait has to
            // be background.
            picture->SetColorKey(picture->GetPixel(0, 0));
        } else {
            if (!warned)
                ReportError(0, "Warning", "Warning: a rider portrait is missing (%s).",
                            kPortraitNames[type]);
            warned = true;
            picture = MakeBlankPortrait();
        }
        gPortraits[type] = picture;
    }
    if (remembered) gDisplay->SetPalette(remembered);
}

namespace {

void SetBackground(ViewCamera* view) {
    if (view && view->camera)
        port::rwl::RwlSetCameraBackgroundColour(view->camera, 0.0f, 0.0f, 1.0f);
}

// The view over a program-owned pixmap on an 8-bit display; null (after the box) when the
// pixmap, its raster or the camera cannot be made.
ViewCamera* MakePixmapView() {
    // The caller has to make sure that gDisplay is set. The raster is laid on the pixmap's own
    // memory and copies nothing into a buffer of its own here, so the pixmap has to outlive the
    // view.
    Pixmap* pixmap =
        gDisplay->CreatePixmap(kViewCameraWidth, kViewCameraHeight, 0, nullptr, 0, nullptr);
    ViewCamera* view = nullptr;
    if (pixmap && pixmap->valid) {
        uint8_t* pixels = pixmap->Lock();
        port::rwl::RwlRaster* raster =
            pixels ? port::rwl::RwlCreateRasterOnMemory(pixmap->width, pixmap->height,
                                                        pixmap->pitch, pixels)
                   : nullptr;
        if (raster)
            view = new ViewCamera(gScene, kViewCameraWidth, kViewCameraHeight, raster, pixmap);
        pixmap->Unlock();
        if (view && !view->camera) {
            delete view;
            view = nullptr;
        }
    }
    // Each failure above ends here. A view without a camera is already deleted, so the pixmap goes
    // after what was built on it, and deleting a null pixmap does nothing.
    if (!view) {
        ReportError(0, "Internal error", "Error: unable to create camera!\n");
        delete pixmap;
    }
    return view;
}

ViewCamera* MakePlainView() {
    auto* view = new ViewCamera(gScene, kViewCameraWidth, kViewCameraHeight, nullptr, nullptr);
    if (!view->camera) {
        delete view;
        return nullptr;
    }
    return view;
}

} // namespace

void StartUpGameSystems() {
    // While this is 0, the constructor of a harpoon turret skips making and releasing its cable
    // models.
    gPreloadOnCreate = 0;
    LoadPlayerSettings();
    PumpBetweenSteps();
    const std::string root = gRootDirectory;
    Add3DSearchPath((root + "/data/models").c_str(), 1);
    Add3DSearchPath((root + "/data/textures").c_str(), 0);
    PumpBetweenSteps();
    LoadSkyPalette(0);
    port::rwl::RwlFinishStartUp();
    PumpBetweenSteps();
    InitGameView();
    PumpBetweenSteps();
    MakeScene();
    PumpBetweenSteps();
    InitModelManager();
    CreatePhaseLists();
    InitAnimationLibrary();
    PumpBetweenSteps();
    gReplayRecorder = new ReplayRecorder;
    PumpBetweenSteps();
    BindGameControls();
    PumpBetweenSteps();
    LoadRiderPortraits();
    PumpBetweenSteps();
    gGameViewActive = 0;
    gLoadedMode = -1;
}

void ShutDownGameSystems() {
    // A level still loaded at the end (a direct match) gives its objects and their models
    // back before the systems they use go.
    if (gLevelLoaded) UnloadLevel(0);
    // Taken by reference so that the slot itself is nulled; GetPortrait then gives null and not a
    // freed picture.
    for (Pixmap*& portrait : gPortraits) {
        delete portrait;
        portrait = nullptr;
    }
    // The models the recorder's window still keeps go back before the model manager ends.
    if (gReplayRecorder) gReplayRecorder->Clear();
    delete gReplayRecorder;
    gReplayRecorder = nullptr;
    delete gFirstViewCamera;
    gFirstViewCamera = nullptr;
    delete gSecondViewCamera;
    gSecondViewCamera = nullptr;
    // SetUpCameras points this at the first view, which has just been deleted.
    gActiveView = nullptr;
    ShutdownAnimationLibrary();
    DestroyPhaseLists();
    ShutdownModelManager();
    ShutdownGameView();
    port::rwl::RwlBeginShutDown();
    Close3DLibrary();
}

void SetUpCameras(int width, int height) {
    MakeScene();
    // Both views are made only while the first is missing, so a later call with another size keeps
    // the cameras and just resizes the first.
    if (!gFirstViewCamera) {
        if (gDisplay && gDisplay->depth == 8) gFirstViewCamera = MakePixmapView();
        // A failed pixmap view falls back to the plain one.
        if (!gFirstViewCamera) gFirstViewCamera = MakePlainView();
        SetBackground(gFirstViewCamera);
        if (!gSecondViewCamera) {
            gSecondViewCamera = MakePlainView();
            SetBackground(gSecondViewCamera);
        }
    }
    if (!gFirstViewCamera) {
        ReportError(0, "Internal error", "Error: unable to create camera!\n");
        gActiveView = nullptr;
        return;
    }
    // Integer division halves both sides: 640 x 480 becomes 320 x 240, and an odd 641 gives 320 as
    // well.
    if (gLowResolution) {
        width /= 2;
        height /= 2;
    }
    gActiveView = gFirstViewCamera;
    gActiveView->SetDisplayOffset(0, 0);
    gActiveView->SetViewSize(width, height, kViewFieldOfView);
    if (gChaseCamera) gChaseCamera->BindViewCamera(gFirstViewCamera);
    // The second chase camera gets its view only when the first chase camera exists too.
    if (gChaseCamera && gSecondChaseCamera && gSecondViewCamera)
        gSecondChaseCamera->BindViewCamera(gSecondViewCamera);
    int32_t info = 0;
    const bool noAux = port::rwl::RwlGetDeviceInfo(1001, &info, sizeof info) && info != 0;
    // A view gets its camera's auxiliary value, or 0 when it has no camera or the device query
    // succeeds with a nonzero answer.
    for (ViewCamera* view : {gFirstViewCamera, gSecondViewCamera}) {
        if (!view) continue;
        view->auxiliary =
            noAux || !view->camera ? 0 : port::rwl::RwlGetCameraAuxValue(view->camera);
    }
}

port::rwl::RwlCamera* GetFirstViewCamera() {
    return gFirstViewCamera ? gFirstViewCamera->camera : nullptr;
}

Pixmap* GetPortrait(int32_t riderType) {
    if (riderType < 0 || riderType >= kPortraitCount) riderType = 0;
    return gPortraits[riderType];
}

int32_t GetPortraitWidth(int32_t riderType) {
    Pixmap* portrait = GetPortrait(riderType);
    return portrait ? portrait->width : 0;
}

int32_t GetPortraitHeight(int32_t riderType) {
    Pixmap* portrait = GetPortrait(riderType);
    return portrait ? portrait->height : 0;
}

uint32_t ViewRenderFlags() {
    // Model detail 1 without floor textures gives 8 + 2 = 10; detail 2 with them gives 0.
    uint32_t flags = gModelDetail == 0 ? 4u : gModelDetail == 1 ? 8u : 0u;
    if (!gFloorTextures) flags += 2;
    return flags;
}

// Each view holds a stored copy of the flags, so a changed setting or a newly made view needs this
// to run again.
void ApplyViewRenderFlags() {
    const uint32_t flags = ViewRenderFlags();
    if (gFirstViewCamera) gFirstViewCamera->renderFlags = int32_t(flags);
    if (gSecondViewCamera) gSecondViewCamera->renderFlags = int32_t(flags);
}

void ApplyViewDetail() {
    ApplyViewRenderFlags();
    if (gLowResolution)
        SetHalfRenderResolution();
    else
        SetFullRenderResolution();
    SetViewCrop(gCropping);
}
