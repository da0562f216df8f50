// Shared set-up of the world tests: fresh phase lists, clock and kill queue per test, and
// small game objects whose calls can be observed.
#pragma once

#include "world/base.h"
#include "world/collision.h"
#include "world/frameLoop.h"
#include "world/rigidBody.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The entries of a collision list that the object owns.
int CountEntries(const IntrusiveList<ColliderEntry>& list, const GameObject* owner);

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Records every phase call it receives as a short name.
class ProbeObject : public GameObject {
public:
    explicit ProbeObject(std::vector<std::string>* log = nullptr) : log(log) {}
    ~ProbeObject() override;

    void Update() override { Note("Update"); }
    void ApplyForces(int first) override { Note(first ? "Forces1" : "Forces0"); }
    void IntegrateHalfStep() override { Note("Half"); }
    void IntegrateFullStep() override { Note("Full"); }
    void ApplyConstraints() override { Note("Constraints"); }
    void PrepareCollision() override { Note("Prepare"); }
    void CollideWithWorld() override { Note("Collide"); }
    void FinishCollision() override { Note("Finish"); }
    void RecordFrame() override { Note("Record"); }
    void PlaceModel() override { Note("Place"); }

    int Count(const std::string& name) const;

    std::vector<std::string>* log;
    std::vector<std::string> calls;
    // Set to a flag that the destructor raises.
    bool* deleted = nullptr;
    // Killed by this object's destructor.
    GameObject* killOnDelete = nullptr;

private:
    void Note(const char* name);
};

// A rigid body made of spheres at fixed local offsets along +Y; it records the contacts and
// blasts it is given.
template <class Base> class SphereShaped : public Base {
public:
    SphereShaped(const Vec3& at, float radius, int spheres = 1, float spacing = 0.0f)
        : radius(radius), spacing(spacing) {
        this->position = at;
        this->SetMassAndInertia(6.0f, 1.0f, 1.0f, 1.0f);
        this->SetCollisionSizes(0, spheres);
    }

    void ComputeWorldBoxes(CollisionState* state) override {
        for (int32_t i = 0; i < this->sphereCount; ++i) {
            Vec3 world = state->position;
            world.y += spacing * static_cast<float>(i);
            state->spheres[i].Set(world, radius);
        }
        state->spheresValid = 1;
    }
    void UpdateBounds() override {
        this->current.position = this->position;
        this->current.rotation = this->rotation;
        this->current.box.SetAroundPoint(this->position, radius);
        this->current.box.maxY += spacing * static_cast<float>(this->sphereCount - 1);
        this->current.spheresValid = 0;
        this->sweepBounds = this->previous.box;
        this->sweepBounds.AddBox(this->current.box);
        this->sweptSpheresValid = 0;
    }
    void HandleContact(ContactRecord* contact) override {
        contacts.push_back(*contact);
        if (applyContacts) this->ApplyImpulse(contact->firstLinear, contact->firstAngular);
    }
    void OnHitBy(GameObject*, ContactRecord* contact) override { blasts.push_back(*contact); }
    int AcceptsCollision(ColliderEntry*, int, GameObject* other) override {
        return other == refuse ? 0 : 1;
    }

    // Starts a step at the current place, then moves by velocity x dt.
    void Step(float dt) {
        UpdateBounds();
        this->CommitCollisionShapes();
        this->SaveState();
        this->position.x += this->velocity.x * dt;
        this->position.y += this->velocity.y * dt;
        this->position.z += this->velocity.z * dt;
        UpdateBounds();
    }

    float radius;
    float spacing;
    std::vector<ContactRecord> contacts;
    std::vector<ContactRecord> blasts;
    bool applyContacts = false;
    // AcceptsCollision answers 0 for this object.
    GameObject* refuse = nullptr;
};

using SphereBody = SphereShaped<RigidBody>;
