/*
 * Runs a fixed set of smoke puffs for each emitter. The emitter creates its puffs hidden and keeps
 * the indices of the idle ones in freeQueue; Update takes an index out and starts that puff behind
 * the owner. RecordFrame then moves and fades the puff until its life ends, when the puff hides
 * itself and puts its index back.
 */
#include "world/smoke.h"

#include "platform/core/deterministicRandom.h"
#include "platform/core/gameAssert.h"
#include "platform/core/twnew.h"
#include "port/rwl/rwl.h"
#include "world/frontServices.h"
#include "world/matchServices.h"
#include "world/vecOps.h"

namespace {
const PooledClassRegistration kSmokePool(kPoolExplosionSmoke, sizeof(Smoke));
} // namespace

IntrusiveList<ListNode> gSmokePuffs;

Smoke::Smoke(RingQueue* newPool, uint32_t newIndex, int32_t variant)
    : pool(newPool), index(newIndex) {
    tag = FourCharTag("smok");
    gSmokePuffs.Append(this);
    model = CreateModelInstance(gModelScene, kModelKind, variant);
    // The smoke materials fill slots 1-7; while the model manager has loaded none the puff
    // keeps its model's own material.
    port::rwl::RwlMaterial* source = gSmokeTextures[1 + DeterministicRandom(0) % 7];
    if (source) {
        // Each puff fades by itself, so it needs its own copy; changing the opacity of the shared
        // source would fade the others too.
        material = port::rwl::RwlDuplicateMaterial(source);
        GAME_ASSERT_AT(material, "RwDebug", 179);
    }
    if (material) {
        port::rwl::RwlSetMaterialOpacity(material, opacity);
        port::rwl::RwlClump* clump = model ? model->ChooseDetailClump() : nullptr;
        if (clump)
            port::rwl::RwlForAllClumpPolygons(clump, port::rwl::RwlSetPolygonMaterial, material);
    }
}

Smoke::~Smoke() {
    gSmokePuffs.Remove(this);
    ReleaseModelInstance(model);
    // The puff's own copy of the material goes with it.
    if (material) port::rwl::RwlDestroyMaterial(material);
}

void Smoke::Start(GameObject* source) {
    if (model) model->Show();
    SetPhaseFlags(0x300);
    position = source->position;
    opacity = 0.5f;
    if (material) port::rwl::RwlSetMaterialOpacity(material, opacity);
    Vec3 forward{};
    source->GetForwardAxis(&forward);
    // Three units behind the source along its forward axis.
    position = Add(position, Scale(forward, -3.0f));
    drift = Scale(source->velocity, 0.6666667f);
    life = 10;
    PlaceModelByAngles(model, position);
}

void Smoke::RecordFrame() {
    // The count drops before the test, so a life of 10 gives nine moving frames and the tenth ends
    // the puff. Opacity goes from 0.5 to about 0.05 in those nine.
    if (--life <= 0) {
        if (model) model->Hide();
        ClearPhaseFlags(0xffffffffu);
        if (pool) pool->Push(index);
        return;
    }
    // With the source at speed 30 the drift starts at 20: the first frame moves the puff 1/3 unit,
    // the next 0.2.
    position = Add(position, Scale(drift, 1.0f / 60.0f));
    drift = Scale(drift, 0.6f);
    opacity -= 0.05f;
    if (material) port::rwl::RwlSetMaterialOpacity(material, opacity);
}

void Smoke::PlaceModel() {
    PlaceModelByAngles(model, position);
}

SmokeEmitter::SmokeEmitter(GameObject* newOwner) : owner(newOwner) {
    for (int32_t i = 0; i < kPuffCount; ++i) {
        // The index pushed here must equal the slot in puffs, since Update looks the puff up by
        // it.
        puffs[i] = new Smoke(&freeQueue, uint32_t(i), 0);
        freeQueue.Push(uint32_t(i));
        if (puffs[i]->model) puffs[i]->model->Hide();
    }
}

SmokeEmitter::~SmokeEmitter() {
    // The puffs hold a pointer to this emitter's freeQueue, so they must not outlive it.
    for (Smoke*& puff : puffs) {
        delete puff;
        puff = nullptr;
    }
}

void SmokeEmitter::SetLevel(int32_t newLevel) {
    level = newLevel >= 0 && newLevel <= 4 ? newLevel : 0;
    countdown = 60;
}

void SmokeEmitter::Update() {
    if (level == 0) return;
    if (countdown-- > 0) return;
    if (level == 1) {
        // 120 to 299, so the next attempt comes 121 to 300 calls later; levels 2 and 3 try on
        // every call or every second one. The draw comes before the tests below, so a skipped puff
        // still uses up its turn.
        countdown = int32_t(DeterministicRandom(0) % 180) + 120;
    } else if (level == 2 || level == 3) {
        countdown = int32_t(DeterministicRandom(0) & 1);
    } else {
        return;
    }
    if (!owner || !IsNearViewedObject(owner)) return;
    if (GetRocketEngineState(AsRocket(owner)) == 0) return;
    if (Vec3LengthSquared(owner->velocity) < 1.0f) return;
    if (freeQueue.Count() == 0) return;
    const uint32_t which = freeQueue.Pop();
    if (which < uint32_t(kPuffCount) && puffs[which]) puffs[which]->Start(owner);
}
