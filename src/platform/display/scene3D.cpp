/*
 * Runs the 3D library session by a use count and wraps library scenes, each with linked lists of
 * camera, light and clump members. A member links itself in when constructed and its link class
 * unlinks it when destroyed, while the scene's teardown frees whatever is still listed. Scenes sit
 * in a global list of their own, so the last close can delete them before it shuts the library.
 * Drawing goes through a camera, which clears, renders and shows the image as its flag bits ask.
 */
#include "platform/display/scene3D.h"

#include "platform/core/devFile.h"
#include "platform/core/gameAssert.h"

#include <cstring>

using namespace port::rwl;

std::int32_t g3DLibraryOpenCount = 0;
Scene3D* gSceneListHead = nullptr;
Scene3D* gSceneListTail = nullptr;

namespace {
constexpr const char* kSource = "RwDebug";
}

// --- session

void Open3DLibrary() {
    if (++g3DLibraryOpenCount == 1) {
        RwlOpenLibrary("MSWindows", 0);
        RwlSetOpenOption(2);
    }
}

// Opens and closes must pair up: with two users the first close just lowers the count from 2 to 1.
// The scenes go before the library because their destructors still call it. Each delete unlinks
// the head, which is what ends the loop, so scenes must be made with new.
void Close3DLibrary() {
    std::int32_t before = g3DLibraryOpenCount--;
    if (before != 1) return;
    while (Scene3D* scene = gSceneListHead) delete scene;
    RwlCloseLibrary();
}

int Has3DAccelerator() {
    const void* record = nullptr;
    if (RwlGetDeviceInfo(kRwlInfoDevice, &record, 4) != 1 || !record) return 0;
    std::uint32_t flags;
    std::memcpy(&flags, static_cast<const char*>(record) + 0x70, sizeof flags);
    return (flags & 4) ? 1 : 0;
}

void CopyRootDirectory(char* buffer) {
    // The caller's buffer must hold the path plus its terminating zero, which the + 1 copies too.
    if (buffer) std::memcpy(buffer, gRootDirectory.c_str(), gRootDirectory.size() + 1);
}

void Add3DSearchPath(const char* directory, int replace) {
    RwlAddSearchPath(directory, replace ? kRwlSearchReplace : kRwlSearchAppend);
}

// --- member lists

void SceneMemberList::Append(SceneMember* member) {
    member->previous = tail;
    member->next = nullptr;
    if (tail)
        tail->next = member;
    else
        head = member;
    tail = member;
}

void SceneMemberList::Remove(SceneMember* member) {
    // A member alone in the list has no neighbours, so head is compared as well. Without this
    // test, removing an unlisted member would set head and tail to null and drop the whole list.
    bool listed = member->previous || member->next || head == member;
    if (!listed) return;
    if (member->previous)
        member->previous->next = member->next;
    else
        head = member->next;
    if (member->next)
        member->next->previous = member->previous;
    else
        tail = member->previous;
    member->next = member->previous = nullptr;
}

SceneClumpLink::~SceneClumpLink() {
    // Teardown clears scene beforehand, so the list is touched here only when the member is
    // deleted on its own.
    if (scene) scene->clumps.Remove(this);
}

SceneLightLink::~SceneLightLink() {
    if (scene) scene->lights.Remove(this);
}

SceneCameraLink::~SceneCameraLink() {
    if (scene) scene->cameras.Remove(this);
}

// --- clumps

SceneClump::SceneClump(Scene3D* owner, RwlClump* libraryClump) : clump(libraryClump) {
    scene = owner;
    visible = 1;
    if (scene) scene->clumps.Append(this);
    if (clump) {
        GAME_ASSERT_AT(scene && scene->scene && clump, kSource, 23);
        if (scene && scene->scene) RwlAddClumpToScene(scene->scene, clump);
    }
}

SceneClump::~SceneClump() {
    if (clump) RwlDestroyClump(clump);
    clump = nullptr;
}

void SceneClump::Hide() {
    // The flag keeps the library calls paired, so a second Hide does not remove the clump twice.
    if (!visible) return;
    if (clump) RwlRemoveClumpFromScene(clump);
    visible = 0;
}

void SceneClump::Show() {
    if (visible) return;
    if (clump) {
        GAME_ASSERT_AT(scene && scene->scene && clump, kSource, 23);
        if (scene && scene->scene) RwlAddClumpToScene(scene->scene, clump);
    }
    visible = 1;
}

// --- lights

SceneLight::SceneLight(Scene3D* owner, RwlLight* libraryLight) : light(libraryLight) {
    scene = owner;
    // Unlike a clump, a light starts outside the library scene; the first Show adds it.
    visible = 0;
    if (scene) scene->lights.Append(this);
}

void SceneLight::Hide() {
    if (!visible) return;
    GAME_ASSERT_AT(light, kSource, 113);
    RwlRemoveLightFromScene(light);
    visible = 0;
}

void SceneLight::Show() {
    if (visible) return;
    GAME_ASSERT_AT(scene && scene->scene && light, kSource, 29);
    if (scene) RwlAddLightToScene(scene->scene, light);
    visible = 1;
}

// --- cameras

SceneCamera::SceneCamera(Scene3D* owner, std::int32_t w, std::int32_t h, RwlRaster* raster)
    : viewportWidth(w), viewportHeight(h), outputWidth(w), outputHeight(h) {
    scene = owner;
    visible = 1;
    if (scene) scene->cameras.Append(this);
    camera = RwlCreateCamera(w, h, raster);
    RwlSetCameraPosition(camera, 0.0f, 0.0f, 0.0f);
    // The world is Z-up and the camera starts looking along +Y.
    int mode = RwlGetSessionMode();
    // The look vectors are set in session mode 3, then the mode found before is put back.
    RwlSetSessionMode(3);
    RwlSetCameraLookAt(camera, 0.0f, 1.0f, 0.0f);
    RwlSetCameraLookUp(camera, 0.0f, 0.0f, 1.0f);
    RwlSetSessionMode(mode);
    ApplyViewport();
}

SceneCamera::~SceneCamera() {
    if (camera) RwlDestroyCamera(camera);
    camera = nullptr;
}

void SceneCamera::ApplyViewport() {
    // In parallel projection scale is pixels per world unit: at 45, a 900 by 450 viewport shows 20
    // by 10 units, and the display offset is not used. Otherwise the window is 1 wide and as tall
    // as the aspect ratio, 0.75 for 640 by 480, so the width must not be zero.
    if (RwlGetCameraProjection(camera) == kRwlParallel) {
        RwlSetCameraViewport(camera, 0, 0, viewportWidth, viewportHeight);
        RwlSetCameraViewWindow(camera, float(viewportWidth) / scale, float(viewportHeight) / scale);
    } else {
        RwlSetCameraViewport(camera, viewportX, viewportY, viewportWidth, viewportHeight);
        RwlSetCameraViewWindow(camera, 1.0f, float(viewportHeight) / float(viewportWidth));
    }
}

void SceneCamera::SetSize(std::int32_t w, std::int32_t h, float newScale) {
    viewportWidth = outputWidth = w;
    viewportHeight = outputHeight = h;
    scale = newScale;
    ApplyViewport();
}

void SceneCamera::SetOutputSize(std::int32_t w, std::int32_t h) {
    // The viewport keeps its size here, whereas SetSize changes both sizes but does not tell the
    // device.
    outputWidth = w;
    outputHeight = h;
    RwlOutputSize record{camera, w, h};
    RwlDeviceControl(kRwlControlOutputSize, 0, &record, 12);
}

void SceneCamera::Render(std::int32_t flags, void* page) {
    // Flag 1 clears and flag 2 renders the scene; with neither, no camera update is begun. Draw
    // adds flag 4 for presenting, so 7 does the three in order.
    if (!(flags & 3)) return;
    RwlBeginCameraUpdate(camera, page);
    if (flags & 1) {
        RwlInvalidateCameraRect(camera, 0, 0, viewportWidth, viewportHeight);
        RwlClearCamera(camera);
    }
    if (flags & 2) {
        GAME_ASSERT_AT(scene && scene->scene, kSource, 125);
        if (scene) RwlRenderScene(scene->scene);
    }
    RwlEndCameraUpdate(camera);
}

void SceneCamera::Draw(std::int32_t flags, void* page, port::win32::HDC deviceContext) {
    if (flags & 3) Render(flags, page);
    if (flags & 4) Present(deviceContext);
}

void SceneCamera::Present(port::win32::HDC deviceContext) {
    RwlShowCameraImage(camera, deviceContext);
}

void SceneCamera::GetPosition(Vec3* out) {
    RwlV3d p{0, 0, 0};
    if (out && RwlGetCameraPosition(camera, &p)) *out = {p.x, p.y, p.z};
}

// --- scenes

Scene3D::Scene3D() {
    previous = gSceneListTail;
    if (gSceneListTail)
        gSceneListTail->next = this;
    else
        gSceneListHead = this;
    gSceneListTail = this;
    scene = RwlCreateScene();
}

Scene3D::~Scene3D() {
    Teardown();
    if (previous)
        previous->next = next;
    else
        gSceneListHead = next;
    if (next)
        next->previous = previous;
    else
        gSceneListTail = previous;
}

void Scene3D::Teardown() {
    // Each walk takes the next member before freeing the current one.
    auto freeAll = [](SceneMemberList& list, auto destroyLibraryObject) {
        for (SceneMember* m = list.head; m;) {
            SceneMember* following = m->next;
            destroyLibraryObject(m);
            list.Remove(m);
            // The member is already unlinked; a null scene keeps its link destructor from doing
            // that again.
            m->scene = nullptr;
            delete m;
            m = following;
        }
    };
    freeAll(cameras, [](SceneMember* m) {
        auto* camera = static_cast<SceneCamera*>(m);
        if (camera->camera) RwlDestroyCamera(camera->camera);
        // Cleared so that the SceneCamera destructor, run by the delete, does not destroy the
        // camera a second time.
        camera->camera = nullptr;
    });
    // A clump member's own destructor destroys its clump.
    freeAll(clumps, [](SceneMember*) {});
    freeAll(lights, [](SceneMember* m) {
        auto* light = static_cast<SceneLight*>(m);
        // SceneLight has no destructor of its own, so the library light is destroyed here.
        if (light->light) RwlDestroyLight(light->light);
        light->light = nullptr;
    });
    if (scene) RwlDestroyScene(scene);
    scene = nullptr;
}
