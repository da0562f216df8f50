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

// A rigid body made of spheres at fixed local offsets; it records the contacts it is given.
class SphereBody : public RigidBody {
public:
    SphereBody(const Vec3& at, float radius, int spheres = 1, float spacing = 0.0f);

    void ComputeWorldBoxes(CollisionState* state) override;
    void UpdateBounds() override;
    void HandleContact(ContactRecord* contact) override;
    void OnHitBy(GameObject* striker, ContactRecord* contact) override;
    int AcceptsCollision(ColliderEntry* entry, int kind, GameObject* other) override;

    // Starts a step: saves the state and commits the shapes, then moves by velocity x dt.
    void Step(float dt);

    float radius;
    float spacing;
    std::vector<ContactRecord> contacts;
    std::vector<ContactRecord> blasts;
    bool applyContacts = false;
    // AcceptsCollision answers 0 for this object.
    GameObject* refuse = nullptr;
};
