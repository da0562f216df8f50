// The 3D-library session (counted open and close), the accelerator query, search paths and
// the scene wrapper with its clump, light and camera members.
#pragma once

#include "platform/core/vector.h"
#include "port/rwl/rwl.h"
#include "port/win32/gdi.h"

#include <cstdint>

class Scene3D;

// Users of the 3D library; the first open and the last close act.
extern std::int32_t g3DLibraryOpenCount;
// Every Scene3D, oldest first.
extern Scene3D* gSceneListHead;
extern Scene3D* gSceneListTail;

void Open3DLibrary();
void Close3DLibrary();
int Has3DAccelerator();
void CopyRootDirectory(char* buffer);
void Add3DSearchPath(const char* directory, int replace);

class SceneMember {
public:
    SceneMember* next = nullptr;
    SceneMember* previous = nullptr;
    Scene3D* scene = nullptr;
    std::int32_t visible = 1;

    virtual void Hide() { visible = 0; }
    virtual void Show() { visible = 1; }
    // Teardown frees members of any kind through this.
    virtual ~SceneMember() = default;
};

// Head and tail of one member list of a scene.
struct SceneMemberList {
    SceneMember* head = nullptr;
    SceneMember* tail = nullptr;
    void Append(SceneMember* member);
    void Remove(SceneMember* member);
};

class SceneClumpLink : public SceneMember {
public:
    ~SceneClumpLink() override; // leaves the clump list
};

class SceneClump : public SceneClumpLink {
public:
    SceneClump(Scene3D* scene, port::rwl::RwlClump* clump);
    ~SceneClump() override;
    void Hide() override;
    void Show() override;

    port::rwl::RwlClump* clump = nullptr;
};

class SceneLightLink : public SceneMember {
public:
    ~SceneLightLink() override;
};

class SceneLight : public SceneLightLink {
public:
    SceneLight(Scene3D* scene, port::rwl::RwlLight* light);
    void Hide() override;
    void Show() override;

    port::rwl::RwlLight* light = nullptr;
};

class SceneCameraLink : public SceneMember {
public:
    ~SceneCameraLink() override;
    virtual void GetPosition(Vec3* /*out*/) {}
};

class SceneCamera : public SceneCameraLink {
public:
    SceneCamera(Scene3D* scene, std::int32_t width, std::int32_t height,
                port::rwl::RwlRaster* raster);
    ~SceneCamera() override;

    void GetPosition(Vec3* out) override;
    virtual void Render(std::int32_t flags, void* page);
    virtual void Present(port::win32::HDC deviceContext);

    void Draw(std::int32_t flags, void* page, port::win32::HDC deviceContext);
    void ApplyViewport();
    void SetSize(std::int32_t width, std::int32_t height, float scale);
    void SetOutputSize(std::int32_t width, std::int32_t height);

    float scale = 45.0f;
    std::int32_t viewportWidth = 0; // the render size
    std::int32_t viewportHeight = 0;
    std::int32_t viewportX = 0; // the display offset
    std::int32_t viewportY = 0;
    std::int32_t outputWidth = 0;
    std::int32_t outputHeight = 0;
    port::rwl::RwlCamera* camera = nullptr;
};

class Scene3D {
public:
    Scene3D();
    // Destroys every member and the library scene, and leaves the scene list.
    ~Scene3D();

    Scene3D* next = nullptr;
    Scene3D* previous = nullptr;
    SceneMemberList cameras;
    SceneMemberList lights;
    SceneMemberList clumps;
    port::rwl::RwlScene* scene = nullptr;

private:
    void Teardown();
};
