// Shared set-up of the cycle tests: fresh phase lists, tick counter and difficulty, cycles
// placed at start markers, riders put on them, and a cycle stepped through the tick phases.
#pragma once

#include "match/rocket.h"
#include "world/rigidBody.h"

#include <gtest/gtest.h>

#include <vector>

class Rider;
class StartMarker;

class RocketTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A cycle of that type at a start marker (heading in degrees, the marker's four option
    // words: left hook, right hook, left cable, right cable).
    Rocket* MakeRocket(int32_t type, const Vec3& at = {500.0f, 500.0f, 0.0f}, float heading = 0.0f,
                       const int32_t* optionWords = nullptr);
    // A rider of that player kind (0 computer, 1 local player, 3 remote) put on the cycle.
    Rider* Mount(Rocket* rocket, int32_t playerKind);
    // One tick of the world for every object on the phase lists (no replay, no input).
    void Tick();

    std::vector<StartMarker*> markers;
    int listedModels = 0; // model instances on the draw lists before the test
};

// The forward, right and up axes of a rigid body.
Vec3 Forward(const RigidBody& body);
Vec3 Right(const RigidBody& body);
Vec3 Up(const RigidBody& body);
