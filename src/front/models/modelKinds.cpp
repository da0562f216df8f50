/*
 * Turns a kind number and variant into a ready model instance. CreateModelInstance looks up the
 * table row, tries the pool, and otherwise builds, duplicates or loads the model as the row says.
 * ExtraWork then fetches textures and materials and sets up the instance, which last of all joins
 * its row's draw list. The textures and materials sit in shared globals that stay null until a
 * kind needs them and are kept until DestroyModelKindState. Two more functions make an instance
 * straight from a named file, without a row.
 */
#include "front/models/modelKinds.h"

#include "front/models/builtModels.h"
#include "front/models/modelCache.h"
#include "front/models/modelFiles.h"
#include "front/models/modelInstance.h"
#include "match/rocket.h"
#include "platform/core/gameAssert.h"
#include "platform/core/ptrArray.h"
#include "platform/shell/main.h"

#include <cstdio>
#include <cstdlib>

using namespace port::rwl;

RwlTexture* gFlameTexture = nullptr;
RwlTexture* gRedFlameTexture = nullptr;
RwlTexture* gBlueFlameTexture = nullptr;
RwlTexture* gShRnTexture = nullptr;
RwlTexture* gShDrTexture = nullptr;
RwlTexture* gPylonMarkerTextureA = nullptr;
RwlTexture* gPylonMarkerTextureB = nullptr;
RwlTexture* gPylonMarkerTextureC = nullptr;
RwlTexture* gSprayerTexture = nullptr;
// The first index is the explosion's variant and the second is the frame number less one, so frame
// 3 of set 1 is [1][2].
RwlMaterial* gExplosionFrames[2][kExplosionFrameSlots] = {};
// Set once the files of a set have been tried, even if some were missing, so a missing frame is
// not looked for again at each explosion.
int32_t gExplosionFramesLoaded[2] = {};
int32_t gExplosionFrameCounts[2] = {};
RwlMaterial* gSmokeTextures[8] = {};

namespace {

constexpr const char* kSource = "modeler";

void ReportNilClump(int32_t kind, int32_t variant) {
    ReportError(0, "Internal error", "ERROR!  NIL Clump: %d %d\n", kind, variant);
}

// A failed load leaves the slot null, so the next instance of the kind tries the file again.
void LoadTextureOnce(RwlTexture** slot, const char* name) {
    if (!*slot) *slot = LoadTextureImage(name);
}

PtrArray* ListOf(int32_t list) {
    switch (list) {
    case kListFloor:
        return gFloorModels;
    case kListPanel:
        return gPanelModels;
    case kListWall:
        return gWallModels;
    case kListScene:
        return gSceneModels;
    // kListNone ends here too, and CreateModelInstance takes null to mean that the instance joins
    // no list.
    default:
        return nullptr;
    }
}

bool InRange(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

// Rows whose variant picks the entry, with the variants they take.
bool VariantFits(int32_t kind, int32_t variant) {
    // The bounds matter because the variant is added into the entry number: kind 5 with variant 10
    // would give 3 + 3 x 10 = 33, the first entry of kind 6.
    if (kind == kModelRider) return InRange(variant, 0, 8);
    if (InRange(kind, 5, 18)) return InRange(variant, 0, 9);
    if (kind == kModelExplosion || kind == kModelGoalNet) return InRange(variant, 0, 1);
    if (kind == kModelSurfaceTile) return InRange(variant, 0, 2);
    if (kind == kModelCoatSpray) return InRange(variant, 0, 7);
    if (InRange(kind, 54, 56) || InRange(kind, 123, 126)) return InRange(variant, 0, 2);
    return true; // the entry does not depend on the variant
}

// Fills the empty slots with half-transparent materials from smoke1 to smoke7. Later calls skip
// the filled slots, so it can run for each new puff.
void SmokeMaterials() {
    for (int slot = 1; slot <= 7; ++slot) {
        if (gSmokeTextures[slot]) continue;
        RwlMaterial* material = RwlCreateMaterial();
        char name[16];
        std::snprintf(name, sizeof name, "smoke%u", unsigned(slot));
        RwlTexture* texture = LoadTextureImage(name);
        RwlSetMaterialOption(material, 0);
        RwlSetMaterialTexture(material, texture);
        RwlDestroyTexture(texture); // the material holds it
        RwlSetMaterialOpacity(material, 0.5f);
        gSmokeTextures[slot] = material;
    }
}

// Kind-specific work before the instance is handed out.
void ExtraWork(int32_t kind, int32_t variant, ModelInstance* instance) {
    if (kind == kModelSmokePuff) SmokeMaterials();
    if (kind == kModelFlame) LoadTextureOnce(&gFlameTexture, "flame");
    if (kind == kModelFlameRed) LoadTextureOnce(&gRedFlameTexture, "flamer");
    if (kind == kModelFlameBlue) LoadTextureOnce(&gBlueFlameTexture, "flameb");
    if (InRange(kind, 85, 87)) {
        LoadTextureOnce(&gShRnTexture, "shRn-st");
        LoadTextureOnce(&gShDrTexture, "shDr-st");
        for (int i = 0; i < 3; ++i) LoadCachedModel(kModelIndexRiderShadows + i);
    }
    if (kind == kModelMarkerPylonLit) {
        LoadTextureOnce(&gPylonMarkerTextureA, "pylmkra0");
        LoadTextureOnce(&gPylonMarkerTextureB, "pylmkrb0");
        LoadTextureOnce(&gPylonMarkerTextureC, "pylmkrc0");
    }
    if (InRange(kind, 123, 126)) LoadTextureOnce(&gSprayerTexture, "sprayer");
    // The steps above need no instance and run even when the model could not be made; those below
    // write to it.
    if (!instance) return;
    if (kind == kModelRider) BuildRiderPartTables(instance);
    if (kind == kModelCyclePartRu || kind == kModelCyclePartRd) {
        Vec3 at = CycleSideMount(variant, true);
        instance->SetPosition(at.x, at.y, at.z);
    }
    if (kind == kModelCyclePartLu || kind == kModelCyclePartLd) {
        Vec3 at = CycleSideMount(variant, false);
        instance->SetPosition(at.x, at.y, at.z);
    }
}

// The rows of the kinds, by runs of kinds that share one: the entry of a kind is first +
// kindStep x (kind - low) + variantStep x variant.
struct KindRun {
    int32_t low, high;
    // A step is 0 where the kind or variant does not change the entry. Kind 58 gives 376 + 3 x 1 =
    // 379, and kind 124 with variant 2 gives 545 + 9 x 1 + 3 x 2 = 560.
    int32_t first, kindStep, variantStep;
    // At most one of triple, selfLoaded and built is 1 in a row; with all three 0 the entry is
    // loaded as a single.
    int32_t triple, pool, list, drawFar, atFront, selfLoaded, built;
};
// The runs cover kinds 2 to 129 without a gap or an overlap. An entry does not identify a kind:
// 121 and 122 both use 581, and 22 shares 591 with variant 0 of 23.
constexpr KindRun kKindRuns[] = {
    {2, 2, 406, 0, 0, 1, 8, kListPanel, 0, 0, 0, 0},
    {3, 3, 445, 0, 0, 1, 4, kListPanel, 0, 0, 0, 0},
    {4, 4, 476, 0, 3, 1, 0, kListScene, 1, 0, 0, 0},
    {5, 5, 3, 0, 3, 1, 0, kListScene, 1, 0, 0, 0},
    {6, 6, 33, 0, 3, 1, 0, kListNone, 1, 0, 0, 0},
    {7, 7, 63, 0, 3, 1, 0, kListNone, 1, 0, 0, 0},
    {8, 8, 213, 0, 3, 1, 0, kListNone, 1, 0, 0, 0},
    {9, 9, 183, 0, 3, 1, 0, kListNone, 1, 0, 0, 0},
    {10, 10, 93, 0, 3, 1, 0, kListNone, 1, 0, 0, 0},
    {11, 11, 123, 0, 3, 1, 0, kListNone, 1, 0, 0, 0},
    {12, 12, 243, 0, 3, 1, 0, kListNone, 1, 0, 0, 0},
    {13, 13, 153, 0, 3, 1, 0, kListNone, 1, 0, 0, 0},
    {14, 14, 273, 0, 3, 1, 0, kListNone, 1, 0, 0, 0},
    {15, 18, 303, 10, 1, 0, 0, kListPanel, 0, 0, 0, 0},
    {19, 19, -1, 0, 0, 0, 0, kListFloor, 1, 0, 0, 1},
    {20, 20, 626, 0, 1, 0, 0, kListScene, 0, 0, 1, 0},
    {21, 21, 588, 0, 1, 0, 40, kListPanel, 0, 0, 1, 0},
    {22, 22, 591, 0, 0, 0, 40, kListScene, 0, 0, 1, 0},
    {23, 23, 591, 0, 1, 0, 40, kListScene, 0, 0, 1, 0},
    {24, 24, 682, 0, 0, 0, 0, kListScene, 0, 0, 1, 0},
    {25, 25, 370, 0, 0, 1, 0, kListScene, 1, 0, 0, 0},
    {26, 26, 373, 0, 0, 1, 0, kListWall, 1, 0, 0, 0},
    {27, 36, 343, 1, 0, 0, 4, kListPanel, 0, 0, 0, 0},
    {37, 53, 353, 1, 0, 0, 2, kListScene, 0, 0, 0, 0},
    {54, 54, 599, 0, 3, 1, 4, kListNone, 1, 0, 0, 0},
    {55, 55, 617, 0, 3, 1, 4, kListNone, 1, 0, 0, 0},
    {56, 56, 608, 0, 3, 1, 4, kListNone, 1, 0, 0, 0},
    {57, 66, 376, 3, 0, 1, 8, kListScene, 1, 0, 0, 0},
    {67, 72, 506, 3, 0, 1, 4, kListScene, 0, 0, 0, 0},
    {73, 84, 643, 3, 0, 1, 2, kListWall, 1, 0, 0, 0},
    {85, 87, 503, 1, 0, 0, 0, kListPanel, 0, 0, 0, 0},
    {88, 99, 409, 3, 0, 1, 4, kListWall, 0, 0, 0, 0},
    {100, 100, 692, 0, 0, 0, 4, kListScene, 1, 0, 1, 0},
    {101, 106, 448, 3, 0, 1, 0, kListScene, 1, 0, 0, 0},
    {107, 107, 466, 0, 0, 1, 2, kListScene, 1, 0, 0, 0},
    {108, 108, 469, 0, 0, 1, 2, kListScene, 1, 0, 0, 0},
    {109, 112, 472, 1, 0, 0, 0, kListPanel, 1, 1, 1, 0},
    {113, 113, 524, 0, 0, 1, 0, kListScene, 1, 0, 0, 0},
    {114, 119, 527, 3, 0, 1, 0, kListScene, 1, 0, 0, 0},
    {120, 120, 640, 0, 0, 1, 2, kListPanel, 1, 0, 0, 0},
    {121, 121, 581, 0, 0, 1, 0, kListNone, 0, 0, 0, 0},
    {122, 122, 581, 0, 0, 1, 0, kListScene, 1, 0, 0, 0},
    {123, 126, 545, 9, 3, 1, 8, kListScene, 1, 0, 0, 0},
    {127, 127, 628, 0, 0, 1, 0, kListScene, 1, 0, 0, 0},
    {128, 128, 631, 0, 3, 1, 0, kListWall, 1, 0, 0, 0},
    {129, 129, 637, 0, 0, 1, 0, kListPanel, 0, 1, 0, 0},
};

} // namespace

bool GetModelKindRow(int32_t kind, int32_t variant, ModelKindRow* out) {
    // On failure the caller's row is left as it was.
    if (!out || !InRange(kind, kFirstModelKind, kLastModelKind) || !VariantFits(kind, variant))
        return false;
    // The coat spray's variants 0 and 1 share a model.
    const int32_t v = kind == kModelCoatSpray && variant == 0 ? 1 : variant;
    for (const KindRun& run : kKindRuns) {
        if (!InRange(kind, run.low, run.high)) continue;
        ModelKindRow r;
        r.entry = run.first + run.kindStep * (kind - run.low) + run.variantStep * v;
        r.triple = run.triple;
        r.pool = run.pool;
        r.list = run.list;
        r.atFront = run.atFront;
        r.drawFar = run.drawFar;
        r.selfLoaded = run.selfLoaded;
        r.built = run.built;
        *out = r;
        return true;
    }
    return false;
}

// Returns null for a missing scene, a bad kind or variant, or a model that could not be made.
// Kinds 21 to 23 and 100 get an empty instance instead of null when their model is missing.
ModelInstance* CreateModelInstance(Scene3D* scene, int32_t kind, int32_t variant) {
    if (!scene) return nullptr;
    ModelKindRow row;
    if (!GetModelKindRow(kind, variant, &row)) {
        ReportNilClump(kind, variant);
        return nullptr;
    }
    ModelInstance* instance = nullptr;
    RwlClump *high = nullptr, *medium = nullptr, *low = nullptr;
    // The pool is asked by entry number, not by kind, so kinds with the same entry draw on the
    // same instances.
    if (row.pool > 0) instance = TakePooledModelInstance(row.entry, row.pool);
    if (!instance) {
        if (row.built) {
            high = BuildFloorModel(scene);
        } else if (row.selfLoaded) {
            LoadCachedModel(row.entry);
            RwlClump* cached = gModelCache[row.entry].clump;
            GAME_ASSERT_AT(cached, kSource, __LINE__);
            if (cached) {
                // The instance gets a duplicate, so the cached clump stays in place for the next
                // one.
                high = RwlDuplicateClump(cached);
                GAME_ASSERT_AT(high, kSource, __LINE__);
            }
            if (high && !InRange(kind, 109, 112)) RwlSetClumpFlags(high, 4);
            // These kinds hand out an instance that draws nothing when the model is missing.
            if (!high && (InRange(kind, 21, 23) || kind == 100)) {
                instance = new ModelInstance(scene, nullptr, nullptr, nullptr);
                instance->modelIndex = row.entry;
            }
        } else if (row.triple) {
            instance = CreateInstanceFromTriple(scene, row.entry);
        } else {
            instance = CreateInstanceFromSingle(scene, row.entry);
        }
    }
    // Runs for pooled instances as well; with the set already loaded it only recounts the frames.
    if (kind == kModelExplosion) LoadExplosionFrames(variant);
    // Only the built and self-loaded paths leave a clump without an instance, and they fill just
    // the high level, so medium and low are null here.
    if (!instance && high) {
        instance = new ModelInstance(scene, high, medium, low);
        if (row.pool > 0) instance->modelIndex = row.entry;
    }
    ExtraWork(kind, variant, instance);
    // An instance without a high clump is reported but still handed out. Kinds 8, 9, 12 and 14
    // skip the report.
    if (!instance || !instance->high) {
        bool silent = kind == 8 || kind == 9 || kind == 12 || kind == 14;
        if (!silent) ReportNilClump(kind, variant);
    }
    if (!instance) return nullptr;
    // Written on each call, because a pooled instance may last have served another kind or variant
    // with the same entry.
    instance->kind = kind;
    instance->variant = variant;
    instance->drawFar = row.drawFar;
    if (PtrArray* list = ListOf(row.list)) {
        if (row.atFront) {
            AddToDrawList(instance, list, true);
        } else {
            GAME_ASSERT_AT(!instance->drawList, kSource, __LINE__);
            if (!instance->drawList) AddToDrawList(instance, list);
        }
    }
    return instance;
}

ModelInstance* CreateModelInstanceFromFile(Scene3D* scene, const char* name) {
    if (!scene) return nullptr;
    RwlClump* clump = LoadModelClump(name);
    if (!clump) {
        ReportError(0, "Internal error", "ERROR!  NIL Clump: %s\n", name ? name : "");
        return nullptr;
    }
    auto* instance = new ModelInstance(scene, clump, nullptr, nullptr);
    instance->fileName = name;
    return instance;
}

ModelInstance* CreateListedModelInstanceFromFile(Scene3D* scene, const char* name) {
    ModelInstance* instance = CreateModelInstanceFromFile(scene, name);
    if (instance) AddToDrawList(instance, gSceneModels);
    return instance;
}

void LoadExplosionFrames(int32_t set) {
    if (set < 0 || set > 1) return;
    if (!gExplosionFramesLoaded[set]) {
        gExplosionFramesLoaded[set] = 1;
        for (int i = 1; i <= kExplosionFrameSlots; ++i) {
            RwlMaterial*& slot = gExplosionFrames[set][i - 1];
            if (slot) continue;
            char name[16];
            // The set picks the letter and the number starts at 1, so slot 0 of set 1 comes from
            // explb1.
            std::snprintf(name, sizeof name, "expl%c%u", char('a' + set), unsigned(i));
            RwlTexture* texture = LoadTextureImage(name);
            if (!texture) continue;
            slot = RwlCreateMaterial();
            RwlSetMaterialOption(slot, 0);
            RwlSetMaterialTexture(slot, texture);
            RwlDestroyTexture(texture);
        }
    }
    // Counting stops at the first gap, so each slot below the count holds a material: with frames
    // 1, 2, 3 and 5 loaded the count is 3.
    int count = 0;
    while (count < kExplosionFrameSlots && gExplosionFrames[set][count]) ++count;
    gExplosionFrameCounts[set] = count;
}

// Creates and at once releases one instance of variant 0 for 23 kinds, so that their loading work
// is done here and not at first use.
void PreloadLevelModels() {
    gUseBinaryModels = 1;
    auto one = [](int32_t kind) {
        // A quit that arrives while the level loads ends the program with its exit code.
        int exitCode = 0;
        if (!PumpMessages(&exitCode)) ExitProgram(exitCode);
        ReleaseModelInstance(CreateModelInstance(gModelScene, kind, 0));
    };
    const int32_t first[] = {88, 94, 3, 67, 20, 100};
    for (int32_t kind : first) one(kind);
    for (int32_t kind = 37; kind <= 53; ++kind) one(kind);
}

void AnimateModelTextures() {
    // The flames, sprayers and pillar markers, by the names the match steps them under.
    StepAnimatedTextures();
}

// Drops the pointers without destroying anything, so it belongs where no material is held yet;
// loaded ones would be lost.
void ClearModelKindState() {
    for (auto& set : gExplosionFrames)
        for (auto& slot : set) slot = nullptr;
    gExplosionFramesLoaded[0] = gExplosionFramesLoaded[1] = 0;
    gExplosionFrameCounts[0] = gExplosionFrameCounts[1] = 0;
    for (auto& slot : gSmokeTextures) slot = nullptr;
}

// Pointers and flags are reset after the destroy, so a later instance loads its textures and
// materials afresh and a second call does not free them twice.
void DestroyModelKindState() {
    for (auto& slot : gSmokeTextures) {
        // Slot 0 is never filled, so this call also has to cope with null.
        RwlDestroyMaterial(slot);
        slot = nullptr;
    }
    RwlTexture** textures[] = {&gFlameTexture,        &gBlueFlameTexture,    &gRedFlameTexture,
                               &gSprayerTexture,      &gPylonMarkerTextureA, &gPylonMarkerTextureB,
                               &gPylonMarkerTextureC, &gShRnTexture,         &gShDrTexture};
    for (RwlTexture** texture : textures) {
        RwlDestroyTexture(*texture);
        *texture = nullptr;
    }
    for (int set = 0; set < 2; ++set) {
        if (!gExplosionFramesLoaded[set]) continue;
        gExplosionFramesLoaded[set] = 0;
        for (auto& slot : gExplosionFrames[set]) {
            RwlDestroyMaterial(slot);
            slot = nullptr;
        }
        gExplosionFrameCounts[set] = 0;
    }
}
