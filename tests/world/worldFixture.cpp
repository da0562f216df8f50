#include "world/worldFixture.h"

#include "port/win32/messageBox.h"
#include "world/collision.h"
#include "world/vecOps.h"

void WorldTest::SetUp() {
    DestroyPhaseLists();
    CreatePhaseLists();
    PurgeKilledObjects();
    port::win32::ResetShownBoxes();
}

void WorldTest::TearDown() {
    PurgeKilledObjects();
    DestroyPhaseLists();
}

ProbeObject::~ProbeObject() {
    if (deleted) *deleted = true;
    if (killOnDelete) killOnDelete->Kill();
}

int ProbeObject::Count(const std::string& name) const {
    int n = 0;
    for (const std::string& call : calls) n += call == name;
    return n;
}

void ProbeObject::Note(const char* name) {
    calls.push_back(name);
    if (log) log->push_back(name);
}

SphereBody::SphereBody(const Vec3& at, float r, int spheres, float gap)
    : radius(r), spacing(gap) {
    position = at;
    SetMassAndInertia(6.0f, 1.0f, 1.0f, 1.0f);
    SetCollisionSizes(0, spheres);
}

void SphereBody::ComputeWorldBoxes(CollisionState* state) {
    for (int32_t i = 0; i < sphereCount; ++i) {
        Vec3 local = MakeVec3(0.0f, spacing * static_cast<float>(i), 0.0f);
        Vec3 world = Add(state->position, local);
        state->spheres[i].Set(world, radius);
    }
    state->spheresValid = 1;
}

void SphereBody::UpdateBounds() {
    current.position = position;
    current.rotation = rotation;
    current.box.SetAroundPoint(position, radius);
    current.box.maxY += spacing * static_cast<float>(sphereCount - 1);
    current.spheresValid = 0;
    sweepBounds = previous.box;
    sweepBounds.AddBox(current.box);
    sweptSpheresValid = 0;
}

void SphereBody::HandleContact(ContactRecord* contact) {
    contacts.push_back(*contact);
    if (applyContacts) ApplyImpulse(contact->firstLinear, contact->firstAngular);
}

void SphereBody::OnHitBy(GameObject*, ContactRecord* contact) { blasts.push_back(*contact); }

int SphereBody::AcceptsCollision(ColliderEntry*, int, GameObject* other) {
    return other == refuse ? 0 : 1;
}

void SphereBody::Step(float dt) {
    UpdateBounds();
    CommitCollisionShapes();
    SaveState();
    position = Add(position, Scale(velocity, dt));
    UpdateBounds();
}
