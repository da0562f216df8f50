// Shared set-up of the rider tests: fresh phase lists, tick count, teams and stand-in
// animation scripts per test, and helpers that make riders and cycles and step them.
#pragma once

#include "match/cable.h"
#include "match/playState.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "match/team.h"
#include "port/win32/messageBox.h"
#include "world/frameLoop.h"
#include "world/marker.h"
#include "world/vecOps.h"

#include <gtest/gtest.h>

#include <string>

class AiController;
class Gate;
class HarpoonTurret;

class RiderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A computer rider (or a player's, isPlayer 1) of that type standing at the point.
    Rider* MakeRider(const Vec3& at, int32_t type = 0, int32_t isPlayer = 0);
    // A cycle of that type standing at the point, heading 0.
    Rocket* MakeRocket(const Vec3& at, int32_t cycleType = 0);
    // A rider mounted on a new cycle at the point.
    Rider* MakeMountedRider(const Vec3& at, int32_t cycleType = 0);
    // A computer rider on a new cycle at the point, heading +y, attached to the controller and
    // moving at the velocity with its engine cruising; the controller's own position is set.
    Rider* MakeComputerRider(AiController* controller, const Vec3& at, const Vec3& velocity);
    // A harpoon turret at (200, 200) facing -x, 30 units of reach, aiming within 45 degrees of
    // its heading, at computer riders on foot.
    HarpoonTurret* MakeFootTurret();
    // A race gate of that number at the centre, its pillars at centre - half and centre + half.
    Gate* MakeGate(const Vec3& centre, const Vec3& half, int32_t number = 1);
    // One tick of the rider's own step: the word, the update, then the tick count moves on.
    void Tick(Rider* rider, uint32_t word);
    // Boxes titled "Internal error" shown since the test began.
    int InternalErrorBoxes() const;

    int listedModels = 0; // model instances on the draw lists before the test
};

// Every object of a list is deleted.
void DeleteAllListed(IntrusiveList<ListNode>& list);
