/*
 * Makes, places, links and recycles the drawable copies of cached models. An instance starts with
 * clumps duplicated from the cache or comes back out of its table entry's pool; release returns it
 * to that pool or deletes it. For drawing, a squared distance is set, the detail choice turns it
 * into one of up to three clumps, and that clump gets the instance's transform before it joins the
 * world scene. Children hang under their parent's clumps level by level and use its distance.
 * Parent, draw list and pool hold plain pointers to an instance, so destruction has to clear those
 * links.
 */
#include "front/models/modelInstance.h"

#include "front/models/modelCache.h"
#include "front/models/modelKinds.h"
#include "front/view/sortedDraw.h"
#include "front/view/viewCamera.h"
#include "match/gameSystems.h"
#include "platform/core/gameAssert.h"
#include "platform/core/ptrArray.h"
#include "platform/core/twnew.h"
#include "world/collisionVolumes.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"

#include <cstdio>
#include <cstring>

using namespace port::rwl;

namespace {

constexpr const char* kSource = "modeler";
constexpr int kMaxChildren = 10;

// Instances are made and given back all through play: they have an exact-size pool.
const PooledClassRegistration kModelInstancePool(kPoolModelInstance, sizeof(ModelInstance));

// Level 0 is high, 1 is medium and any other value is low. The result may be null, since an
// instance need not have every level, so callers test it.
RwlClump* InstanceClump(const ModelInstance* instance, int level) {
    return level == 0 ? instance->high : (level == 1 ? instance->medium : instance->low);
}

// Kept by the constructor and destructor, so instances waiting in a pool are counted too.
int32_t gLiveInstances = 0;

void UnhookChildClumps(ModelInstance* child) {
    for (int level = 0; level < 3; ++level)
        if (RwlClump* c = InstanceClump(child, level)) RwlRemoveChildClump(c);
}

void HookChildClumps(ModelInstance* parent, ModelInstance* child) {
    // Levels pair up, high under high and so on. A level that either side lacks stays unhooked:
    // under a parent with only a high clump, the child's medium and low clumps hang nowhere.
    for (int level = 0; level < 3; ++level) {
        RwlClump* p = InstanceClump(parent, level);
        RwlClump* c = InstanceClump(child, level);
        if (p && c) RwlAddChildClump(p, c);
    }
}

// Children of a going or pooled instance lose their parent: no pointer to it stays behind.
void OrphanChildren(ModelInstance* instance) {
    for (int i = 0; i < instance->childCount; ++i) {
        ModelInstance* child = instance->children[i];
        // A child that has since been attached to another parent keeps that parent and its hooks;
        // only the entry here is cleared.
        if (child && child->parent == instance) {
            child->parent = nullptr;
            UnhookChildClumps(child);
        }
        instance->children[i] = nullptr;
    }
    instance->childCount = 0;
}

bool FloatBitsBelow(float value, float threshold) {
    // Distances are never negative, so their bit patterns order as signed integers.
    int32_t a, b;
    // For example 1600 is 0x44C80000 and 1 is 0x3F800000, so 1 counts as below. The test is
    // strict: a distance of exactly 1600 is no longer near.
    std::memcpy(&a, &value, sizeof a);
    std::memcpy(&b, &threshold, sizeof b);
    return a < b;
}

bool ReplayPlaying() {
    return gReplayRecorder && gReplayRecorder->playing;
}

// Liang-Barsky clip of the segment against the view pyramid |x| <= y, |z| <= y; true when
// some of it lies inside.
bool SegmentCrossesView(const Vec3& a, const Vec3& b) {
    // t0 and t1 bound the part still inside. From (-10, 5, 0) to (10, 5, 0) the first plane gives
    // t = 15 / 20 and lowers t1 to 0.75, the second gives t = -5 / -20 and raises t0 to 0.25, and
    // the z planes change nothing, so the middle half is visible.
    float t0 = 0.0f, t1 = 1.0f;
    float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    // Each plane as p t <= q: inside when y - x >= 0, y + x >= 0, y - z >= 0, y + z >= 0.
    const float p[4] = {-(dy - dx), -(dy + dx), -(dy - dz), -(dy + dz)};
    const float q[4] = {a.y - a.x, a.y + a.x, a.y - a.z, a.y + a.z};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this plane: it is wholly outside when q is negative,
        // otherwise the plane sets no limit. This also keeps the division below from dividing by
        // zero.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        float t = q[i] / p[i];
        // A negative p means the segment enters through this plane, so t can only raise the start;
        // a positive p means it leaves, so t can only lower the end.
        if (p[i] < 0.0f) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
    }
    return t0 <= t1;
}

// Here y is the depth into the view, so the allowed x and z grow with it: (3, 5, -4) is inside,
// (6, 5, 0) is not. A point with negative y always fails.
bool InsideCone(const Vec3& p) {
    float ax = p.x < 0 ? -p.x : p.x;
    float az = p.z < 0 ? -p.z : p.z;
    return ax <= p.y && az <= p.y;
}

} // namespace

ModelInstance::ModelInstance() : ModelInstance(nullptr, nullptr, nullptr, nullptr) {}

// The instance owns the clumps passed in, and its destructor destroys them. Medium and low may be
// null; the detail choice then falls back to another level.
ModelInstance::ModelInstance(Scene3D* owner, RwlClump* highClump, RwlClump* mediumClump,
                             RwlClump* lowClump)
    : SceneClump(owner, nullptr), high(highClump), medium(mediumClump), low(lowClump) {
    matrix = RwlCreateMatrix();
    Reset();
    ++gLiveInstances;
}

ModelInstance::~ModelInstance() {
    // A replay word naming this model no longer resolves (its address may come back).
    ForgetModelInstanceHandle(this);
    if (kind == 4) FreeRiderPartTables(this);
    if (parent) parent->DetachChild(this);
    OrphanChildren(this);
    // A pooled instance is still listed under its modelIndex. Left there, it would be handed out
    // again after deletion, so modelIndex must not change while it is pooled.
    if (pooled && modelIndex >= 0 && modelIndex < kModelFileCount && gModelCache[modelIndex].pool)
        gModelCache[modelIndex].pool->Remove(this);
    RwlDestroyClump(high);
    RwlDestroyClump(medium);
    RwlDestroyClump(low);
    high = medium = low = nullptr;
    RwlDestroyMatrix(matrix);
    matrix = nullptr;
    visible = 0;
    RemoveFromDrawList(this);
    delete[] footprint;
    footprint = nullptr;
    --gLiveInstances;
}

void ModelInstance::Hide() {
    visible = 0;
    renderState = kRenderHidden;
}

void ModelInstance::Show() {
    visible = 1;
    renderState = kRenderDrawn;
}

// Clears the links by plain assignment, without telling a parent or draw list, so the instance
// must already be out of both. Clumps are kept, which is what makes a pooled instance worth
// reusing.
void ModelInstance::Reset() {
    modelIndex = -1;
    drawList = nullptr;
    parent = nullptr;
    visible = 0;
    renderState = kRenderDrawn;
    transformMode = 0;
    angles = Vec3{};
    position = Vec3{};
    scale = Vec3{1.0f, 1.0f, 1.0f};
    for (auto& child : children) child = nullptr;
    childCount = 0;
    delete[] footprint;
    footprint = nullptr;
    hasFootprint = 0;
    kind = kInstanceKindNone;
    bottom = -9999999.0f;
    top = 9999999.0f;
    drawFar = 1;
}

void ModelInstance::Unlink() {
    visible = 0;
    RemoveFromDrawList(this);
    for (auto& child : children) child = nullptr;
    childCount = 0;
    parent = nullptr;
}

void ModelInstance::SetPosition(float x, float y, float z) {
    // The offset is also kept in the position fields, where owners read it back; a sub-model
    // is drawn through its parent's clumps, so the fields do not move it a second time.
    position = Vec3{x, y, z};
    RwlMatrix* temporary = RwlCreateMatrix();
    for (int level = 0; level < 3; ++level) {
        RwlClump* clump = InstanceClump(this, level);
        if (!clump || !RwlGetClumpMatrix(clump, temporary)) continue;
        // The offset replaces the clump's transform and does not add to it: two calls with x = 2
        // leave the clump at 2, not 4.
        RwlTranslateMatrix(temporary, x, y, z, kRwlReplace);
        RwlTransformClump(clump, temporary, kRwlReplace);
    }
    RwlDestroyMatrix(temporary);
}

void ModelInstance::ResetPosition() {
    SetPosition(0.0f, 0.0f, 0.0f);
}

void ModelInstance::SetFootprint(const WallSegment* sides, float footprintScale) {
    if (!sides) return;
    if (!footprint) footprint = new float[4][2];
    hasFootprint = 1;
    float cx = 0.0f, cy = 0.0f;
    for (int i = 0; i < 4; ++i) {
        cx += sides[i].start.x;
        cy += sides[i].start.y;
    }
    cx *= 0.25f;
    cy *= 0.25f;
    for (int i = 0; i < 4; ++i) {
        // Moves each corner towards or away from the centre. With corner x values 0, 10, 10, 0 the
        // centre is 5, and a scale of 0.5 gives 2.5, 7.5, 7.5, 2.5. This needs the four starts to
        // be the corners in order around the shape.
        footprint[i][0] = footprintScale * sides[i].start.x + (1.0f - footprintScale) * cx;
        footprint[i][1] = footprintScale * sides[i].start.y + (1.0f - footprintScale) * cy;
    }
    auto squared = [&](int a, int b) {
        float dx = sides[a].start.x - sides[b].start.x, dy = sides[a].start.y - sides[b].start.y;
        return dx * dx + dy * dy;
    };
    // Squared lengths of the two edges that meet at corner 0, taken from the unscaled corners.
    sideA = squared(0, 1);
    sideB = squared(0, 3);
}

void ModelInstance::AttachChild(ModelInstance* child) {
    if (!child || child == this) return;
    child->parent = this;
    // Beyond ten children the clumps are hooked but the child is not listed.
    if (childCount < kMaxChildren) children[childCount++] = child;
    HookChildClumps(this, child);
}

void ModelInstance::DetachChild(ModelInstance* child) {
    if (!child) return;
    child->parent = nullptr;
    for (int32_t i = 0; i < childCount; ++i) {
        if (children[i] != child) continue;
        // Closes the gap so the first childCount entries stay filled and in the order of
        // attachment.
        for (int32_t j = i + 1; j < childCount; ++j) children[j - 1] = children[j];
        children[--childCount] = nullptr;
        break;
    }
    UnhookChildClumps(child);
}

void ModelInstance::SwapModels(ModelInstance* other) {
    if (!other || other == this) return;
    // Hooks tie clumps, not instances. Without this and the hooking below, the children would stay
    // under the clumps that now belong to the other instance.
    for (int i = 0; i < childCount; ++i) UnhookChildClumps(children[i]);
    std::swap(high, other->high);
    std::swap(medium, other->medium);
    std::swap(low, other->low);
    std::swap(kind, other->kind);
    std::swap(variant, other->variant);
    std::swap(fileName, other->fileName);
    for (int i = 0; i < childCount; ++i) HookChildClumps(this, children[i]);
}

ModelInstance* ModelInstance::FindChildOfKind(int32_t childKind) {
    for (int i = 0; i < childCount; ++i)
        if (children[i] && children[i]->kind == childKind) return children[i];
    return nullptr;
}

RwlClump* ModelInstance::ChooseDetailClump() {
    // The distance is squared, so the thresholds of 1600 and 10000 lie at 40 and 100 units. A
    // child takes its parent's distance so that both choose by the same value.
    const float d = parent ? parent->detailDistance : detailDistance;
    const bool near = FloatBitsBelow(d, kNearDetailDistance);
    const bool middle = FloatBitsBelow(d, kFarDetailDistance);
    auto middleClump = [&]() { return medium ? medium : high; };
    auto farClump = [&]() -> RwlClump* {
        // With drawFar at zero the instance has no clump from 100 units on, and callers must
        // accept null.
        if (!drawFar) return nullptr;
        return low ? low : (medium ? medium : high);
    };
    auto full = [&]() { return near ? high : (middle ? middleClump() : farClump()); };
    auto fromMiddle = [&]() { return middle ? middleClump() : farClump(); };

    // During a replay, or with no active view, the view's flags are ignored and distance alone
    // decides.
    if (ReplayPlaying() || !gActiveView) return full();
    const int32_t flags = gActiveView->renderFlags;
    if (flags & 8) {
        if (IsLocalRiderModel(this)) return high;
        if (kind == 5 || kind == 10) {
            // When near, an instance with a child of kind 4 drops to its medium clump; without one
            // it keeps the high clump.
            if (near) return FindChildOfKind(4) ? middleClump() : high;
            return fromMiddle();
        }
        if (kind == 4) return fromMiddle();
        return full();
    }
    // Even a near instance starts from medium here; high is used only where medium is missing.
    if (flags & 4) return fromMiddle();
    return full();
}

RwlClump* ModelInstance::UpdateDetail() {
    if (gActiveView && gActiveView->camera) {
        Vec3 eye;
        gActiveView->GetPosition(&eye);
        RwlV3d forward{0, 1, 0}, right{1, 0, 0};
        RwlGetCameraLookAt(gActiveView->camera, &forward);
        RwlGetCameraLookRight(gActiveView->camera, &right);
        // Measures from 15 units behind the camera. A model 30 units straight ahead gets 45
        // squared, which is 2025, and so is already past the near threshold.
        eye.x -= forward.x * 15.0f;
        eye.y -= forward.y * 15.0f;
        eye.z -= forward.z * 15.0f;
        const Vec3& p = parent ? parent->position : position;
        float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
        float x = dx * right.x + dy * right.y + dz * right.z;
        float y = dx * forward.x + dy * forward.y + dz * forward.z;
        // Only the sideways and forward parts count; an offset along the camera's up direction
        // does not change the detail.
        detailDistance = x * x + y * y;
    }
    return ChooseDetailClump();
}

void ModelInstance::SetDistanceToPoint(float x0, float y0, float x1, float y1) {
    float dx = x0 - x1, dy = y0 - y1;
    detailDistance = dx * dx + dy * dy;
}

void ModelInstance::SetDistanceToSegment(float ax, float ay, float bx, float by, float px,
                                         float py) {
    detailDistance = SegmentDistanceSquared(ax, ay, bx, by, px, py);
}

int ModelInstance::IsOutsideView(const Vec3& p) const {
    // A child is drawn through its parent's clumps, so it is reported as outside and not drawn a
    // second time by itself.
    if (parent) return 1;
    if (p.y < 0.0f) return 1;
    return InsideCone(p) ? 0 : 1;
}

int ModelInstance::IsSegmentOutsideView(const Vec3& a, const Vec3& b) const {
    if (parent) return 1;
    if (InsideCone(a) || InsideCone(b)) return 0;
    if (a.y < 0.0f && b.y < 0.0f) return 1;
    // Both ends beyond the same plane means nothing between them can be visible. Ends beyond
    // different planes prove nothing, so those go on to the exact clip.
    if ((a.x > a.y && b.x > b.y) || (a.x < -a.y && b.x < -b.y) || (a.z > a.y && b.z > b.y) ||
        (a.z < -a.y && b.z < -b.y))
        return 1;
    return SegmentCrossesView(a, b) ? 0 : 1;
}

void ModelInstance::BuildTransform() {
    RwlMatrix* m = RwlGetScratchMatrix();
    if (!transformMode) {
        // The order matters: scaling comes first, along the model's own axes, then the turns about
        // y, x and z, and the move last so that the turns do not swing the position around the
        // origin.
        RwlScaleMatrix(m, scale.x, scale.y, scale.z, kRwlReplace);
        if (angles.y != 0.0f) RwlRotateMatrix(m, 0, 1, 0, angles.y, kRwlPostConcat);
        if (angles.x != 0.0f) RwlRotateMatrix(m, 1, 0, 0, angles.x, kRwlPostConcat);
        if (angles.z != 0.0f) RwlRotateMatrix(m, 0, 0, 1, angles.z, kRwlPostConcat);
        RwlTranslateMatrix(m, position.x, position.y, position.z, kRwlPostConcat);
    } else {
        const float* r = rotation.m;
        // The nine rotation values fill the first three rows and the position fills the fourth.
        // Scale and angles are not used in this mode.
        const float e[16] = {r[0], r[1], r[2], 0.0f, r[3],       r[4],       r[5],       0.0f,
                             r[6], r[7], r[8], 0.0f, position.x, position.y, position.z, 1.0f};
        RwlSetMatrixElements(m, e);
    }
    RwlCopyMatrix(m, matrix);
}

RwlClump* ModelInstance::PrepareClump() {
    RwlClump* clump = ChooseDetailClump();
    if (clump) {
        BuildTransform();
        // Each level is a separate clump with its own transform, so the chosen one is placed anew
        // every time, even just after a change of detail.
        RwlTransformClump(clump, matrix, kRwlReplace);
    }
    return clump;
}

void ModelInstance::AddDrawnClump() {
    RwlClump* clump = PrepareClump();
    GAME_ASSERT_AT(gWorldScene, kSource, __LINE__);
    if (clump && gWorldScene) RwlAddClumpToScene(gWorldScene, clump);
}

void ModelInstance::RemoveDrawnClump() {
    // The clump is chosen again, not remembered, so distance, view flags and replay state must be
    // the same as when it was added.
    if (RwlClump* clump = ChooseDetailClump()) RwlRemoveClumpFromScene(clump);
}

// --- making and recycling

ModelInstance* CreateInstanceFromTriple(Scene3D* scene, int index) {
    // A triple needs index, index + 1 and index + 2, so the last index accepted is 690.
    if (index < 0 || index + 3 > kModelFileCount) return nullptr;
    LoadCachedModelTriple(index);
    RwlClump *h, *m, *l;
    DuplicateModelTriple(index, &h, &m, &l);
    // High is the one level that must exist. The other two copies have no owner yet, so they are
    // destroyed here.
    if (!h) {
        RwlDestroyClump(m);
        RwlDestroyClump(l);
        return nullptr;
    }
    auto* instance = new ModelInstance(scene, h, m, l);
    instance->modelIndex = index;
    return instance;
}

ModelInstance* CreateInstanceFromSingle(Scene3D* scene, int index) {
    if (index < 0 || index >= kModelFileCount) return nullptr;
    LoadCachedModel(index);
    RwlClump* cached = gModelCache[index].clump;
    GAME_ASSERT_AT(cached, kSource, __LINE__);
    RwlClump* copy = RwlDuplicateClump(cached);
    if (!copy) return nullptr;
    // The instance owns the copy while the cached clump stays for later ones. With no medium or
    // low, high serves at every distance.
    auto* instance = new ModelInstance(scene, copy, nullptr, nullptr);
    instance->modelIndex = index;
    return instance;
}

ModelInstance* TakePooledModelInstance(int index, int capacity) {
    if (index < 0 || index >= kModelFileCount) return nullptr;
    ModelCacheEntry& entry = gModelCache[index];
    // The pool is made even though it is empty, because release only keeps instances whose entry
    // has one. Capacity counts only on this first call; a null result tells the caller to create
    // an instance.
    if (!entry.pool) entry.pool = new PtrArray(capacity);
    if (entry.pool->count == 0) return nullptr;
    auto* instance = static_cast<ModelInstance*>(entry.pool->items[0]);
    entry.pool->Remove(instance);
    instance->pooled = 0;
    instance->Reset();
    // Reset has just set modelIndex to -1; without the index, a later release could not find the
    // pool.
    instance->modelIndex = index;
    return instance;
}

void ReleaseModelInstance(ModelInstance* instance) {
    // The pooled flag makes a second release do nothing, so an instance cannot be listed twice in
    // its pool.
    if (!instance || instance->pooled) return;
    const int index = instance->modelIndex;
    PtrArray* pool = index >= 0 && index < kModelFileCount ? gModelCache[index].pool : nullptr;
    // With no pool, or a full one, the instance is deleted, so callers must drop their pointer
    // either way.
    if (pool && pool->count < pool->capacity) {
        if (instance->parent) instance->parent->DetachChild(instance);
        instance->visible = 0;
        RemoveFromDrawList(instance);
        OrphanChildren(instance);
        instance->parent = nullptr;
        // Taken again, the instance is another model: the old replay words must not name it.
        ForgetModelInstanceHandle(instance);
        pool->Append(instance);
        instance->pooled = 1;
        return;
    }
    delete instance;
}

void AddToDrawList(ModelInstance* instance, PtrArray* list, bool atFront) {
    if (!instance || !list) return;
    if (list->count >= list->capacity) {
        // One flag serves all lists, so only the first overflow of the run is printed.
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::fprintf(stderr, "Warning: a model draw list is full\n");
        }
        instance->drawList = nullptr;
        return;
    }
    if (atFront)
        list->InsertAt(instance, 0);
    else
        list->Append(instance);
    // Only one list is remembered, so an instance must leave its old list before it joins another.
    instance->drawList = list;
}

void RemoveFromDrawList(ModelInstance* instance) {
    if (!instance || !instance->drawList) return;
    instance->drawList->Remove(instance);
    instance->drawList = nullptr;
}

int32_t LiveModelInstanceCount() {
    return gLiveInstances;
}
