// Cost of one simulation tick for N balls bouncing in a walled box, against the 16 ms tick
// budget: each ball integrates by the midpoint rule, bounces off the floor and the four
// walls and off the other balls, and is pushed back out of the world.
#include "platform/core/deterministicRandom.h"
#include "platform/core/ptrArray.h"
#include "world/bomb.h"
#include "world/collision.h"
#include "world/frameLoop.h"
#include "world/rigidBody.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// Defines a ball as a rigid body, drops a grid of them into a box of four registered walls, and
// times single calls of StepWorld. The world step drives the balls through their overrides:
// forces, a half and a full integration step, collision, then contact handling, which moves a ball
// again with its corrected velocity. Balls and walls register themselves in shared lists, so the
// phase lists must exist before the box is built and outlast it.
constexpr float kArenaSize = 100.0f;
constexpr float kRadius = 1.0f;
constexpr float kGravity = -30.0f;
constexpr float kRestitution = 0.8f;
constexpr double kTickBudgetSeconds = 0.016;

// A ball joins gBombs when built and leaves it when destroyed, so the list never keeps a pointer
// to a dead ball.
class Ball : public RigidBody {
public:
    explicit Ball(const Vec3& at) {
        tag = FourCharTag("bomb");
        position = at;
        SetMassAndInertia(2.0f, 2.0f * kRadius, 2.0f * kRadius, 2.0f * kRadius);
        SetCollisionSizes(0, 1);
        SetPhaseFlags(0x4E);
        gBombs.Append(this);
    }
    ~Ball() override { gBombs.Remove(this); }

    void ApplyForces(int) override { ApplyForceAtPoint({0.0f, 0.0f, kGravity * mass}, position); }
    // Saves the state at the start of the tick and advances half of it, 1/120 s. The full step
    // then starts again from the saved state, not from the midpoint, and covers the whole 1/60 s.
    void IntegrateHalfStep() override {
        CommitCollisionShapes();
        SaveAndIntegrate(1.0f / 120.0f);
    }
    void IntegrateFullStep() override {
        IntegrateFromSaved(1.0f / 60.0f);
        if (movedFlag) UpdateBounds();
    }
    void CollideWithWorld() override {
        CollideBombWithBombs(this, sweepBounds);
        CollideBoxesWithWorld(this, sweepBounds, kRestitution);
        PushBoxesOutOfWorld(this, sweepBounds);
    }
    // The other body takes its share of the impulse only if it is a rigid body; a wall has none to
    // take. This ball then changes velocity and repeats the whole tick's move from the saved
    // state, so the bounds must be rebuilt afterwards.
    void HandleContact(ContactRecord* contact) override {
        if (contact->other && contact->other->AsRigidBody()) contact->other->OnHitBy(this, contact);
        ApplyImpulse(contact->firstLinear, contact->firstAngular);
        MoveFromSaved(1.0f / 60.0f);
        UpdateBounds();
    }
    void OnHitBy(GameObject*, ContactRecord* contact) override {
        ApplyImpulse(contact->secondLinear, contact->secondAngular);
        MoveFromSaved(1.0f / 60.0f);
        UpdateBounds();
    }
    // The sweep covers both the old and the new box. At 20 units a second a ball moves 0.33 in a
    // tick, so from x = 10 its boxes span 9 to 11 and 9.33 to 11.33, and the sweep 9 to 11.33.
    // Zeroing the flags marks the cached spheres as stale.
    void UpdateBounds() override {
        current.position = position;
        current.rotation = rotation;
        current.box.SetAroundPoint(position, kRadius);
        current.spheresValid = 0;
        sweepBounds = previous.box;
        sweepBounds.AddBox(current.box);
        sweptSpheresValid = 0;
    }
    // Uses the position in the given state, not the ball's own, so it suits whichever state is
    // passed.
    void ComputeWorldBoxes(CollisionState* state) override {
        state->spheres[0].Set(state->position, kRadius);
        state->spheresValid = 1;
    }
};

struct WalledBox {
    WallSegment walls[4];
    std::vector<std::unique_ptr<Ball>> balls;

    explicit WalledBox(int count) {
        const Vec2 corners[5] = {
            {kArenaSize, 0}, {0, 0}, {0, kArenaSize}, {kArenaSize, kArenaSize}, {kArenaSize, 0}};
        for (int i = 0; i < 4; ++i) {
            walls[i].Set(corners[i], corners[i + 1], 0.0f, 20.0f);
            AddWallCollider(&walls[i], nullptr, 7);
        }
        // Finds the smallest square grid that holds all the balls: side 3 for 8, 8 for 64, 16 for
        // 256. Even then the spacing is 90 / 16 = 5.6, well over the diameter of 2, so no two
        // balls start out overlapping.
        int side = 1;
        while (side * side < count) ++side;
        float spacing = (kArenaSize - 10.0f) / static_cast<float>(side);
        for (int i = 0; i < count; ++i) {
            Vec3 at = {5.0f + spacing * static_cast<float>(i % side),
                       5.0f + spacing * static_cast<float>(i / side),
                       2.0f + static_cast<float>(i % 5)};
            balls.push_back(std::make_unique<Ball>(at));
            float vx = static_cast<float>(DeterministicRandom(uint32_t(2 * i)) % 41) - 20.0f;
            float vy = static_cast<float>(DeterministicRandom(uint32_t(2 * i + 1)) % 41) - 20.0f;
            Ball& ball = *balls.back();
            // The impulse is velocity times mass, so the ball starts with exactly vx and vy
            // whatever its mass.
            ball.ApplyImpulse({vx * ball.mass, vy * ball.mass, 0.0f}, {0.0f, 0.0f, 0.0f});
            ball.UpdateBounds();
        }
    }
    ~WalledBox() {
        // Balls go first, while the walls are still registered; the walls must be unregistered
        // before their array dies.
        balls.clear();
        for (WallSegment& wall : walls) RemoveWallCollider(&wall);
    }
};

void BM_WorldTick(benchmark::State& state) {
    CreatePhaseLists();
    {
        WalledBox box(static_cast<int>(state.range(0)));
        StepWorld(60); // settle into motion first
        double seconds = 0.0;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            StepWorld(1);
            seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        // A mean of 0.0008 s is reported as 800 us and 0.05 of the budget.
        double perTick = seconds / static_cast<double>(state.iterations());
        state.counters["us_per_tick"] = perTick * 1e6;
        state.counters["tick_budget_fraction"] = perTick / kTickBudgetSeconds;
        state.SetComplexityN(state.range(0));
    }
    DestroyPhaseLists();
}

} // namespace

BENCHMARK(BM_WorldTick)->Arg(8)->Arg(64)->Arg(256)->Complexity();

BENCHMARK_MAIN();
