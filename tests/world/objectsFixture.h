// Shared set-up of the arena-object tests: fresh phase lists and clock, the match globals
// these objects read put back after each test, and everything a test made deleted.
#pragma once

#include "world/worldFixture.h"

#include <cstdint>

class ObjectsTest : public WorldTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs n ticks of the world (with the per-frame steps after them).
    static void Ticks(int n);

    int listedModels = 0; // model instances on the draw lists before the test
};
