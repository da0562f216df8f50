// The generated rider scripts on the generated rider models: every script reads alike from its
// file and from the archive and poses skeleton parts only; each family moves as its name says;
// and riders standing, running, lying and riding are drawn posed (exact 16-bit goldens).
#include "front/view/viewFixture.h"

#include "animationData.h"
#include "front/models/modelKinds.h"
#include "match/cable.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "port/rwl/rwl.h"
#include "support/golden.h"
#include "world/animationLibrary.h"
#include "world/animationScript.h"
#include "world/animationSkeleton.h"
#include "world/asAction.h"
#include "world/frameLoop.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace port::rwl;

namespace {

class RiderPoseTest : public ViewSceneTest {
protected:
    void SetUp() override {
        ViewSceneTest::SetUp();
        std::string error;
        ASSERT_TRUE(mkdata::WriteAnimations(root, &error)) << error;
        FreeAnimations();
    }
    void TearDown() override {
        FreeAnimations();
        ViewSceneTest::TearDown();
    }
};

// World positions of a part's joint on a posed model clump.
Vec3 PartAt(RwlClump* clump, int32_t tag) {
    RwlClump* part = RwlFindTaggedClump(clump, tag);
    EXPECT_NE(part, nullptr) << tag;
    if (!part) return {};
    RwlMatrix* m = RwlCreateMatrix();
    RwlGetClumpWorldMatrix(part, m);
    Vec3 at{RwlGetMatrixElement(m, 3, 0), RwlGetMatrixElement(m, 3, 1),
            RwlGetMatrixElement(m, 3, 2)};
    RwlDestroyMatrix(m);
    return at;
}

// A rider model posed by one script at a frame, its origin at the world's; the body pitched
// about its right axis as the game turns a lying rider (-90 face down, 90 on the back).
struct PosedModel {
    PosedModel() : model(CreateModelInstance(gModelScene, kModelRider, 0)), mixer(2) {}
    ~PosedModel() { ReleaseModelInstance(model); }
    RwlClump* Pose(AnimationScript* script, int32_t frame, float bodyPitch = 0.0f) {
        mixer.Clear();
        mixer.Add(script, 1.0f);
        mixer.SeekToFrame(script, frame);
        mixer.Apply(model->high);
        PosePart body = {{1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0}};
        body.rotation[0] = std::sin(bodyPitch * 0.5f * 0.017453292f);
        body.rotation[3] = std::cos(bodyPitch * 0.5f * 0.017453292f);
        float m[16];
        PoseToMatrix(m, body);
        RwlMatrix* matrix = RwlCreateMatrix();
        RwlSetMatrixElements(matrix, m);
        RwlTransformClump(model->high, matrix, kRwlReplace);
        RwlDestroyMatrix(matrix);
        return model->high;
    }
    Vec3 At(int32_t tag) { return PartAt(model->high, tag); }
    ModelInstance* model;
    AnimationMixer mixer;
};

bool SameKeys(const KeyList& a, const KeyList& b) {
    const AnimationKey* x = a.head;
    const AnimationKey* y = b.head;
    for (; x && y; x = x->next, y = y->next) {
        for (int i = 0; i < 4; ++i)
            if (x->value[i] != y->value[i]) return false;
        if (x->start != y->start || x->end != y->end) return false;
    }
    return !x && !y;
}

} // namespace

TEST_F(RiderPoseTest, EveryScriptReadsAlikeFromItsFileAndTheArchiveOnSkeletonParts) {
    AnimationScript* fromFiles[kAnimationCount];
    for (int32_t id = 0; id < kAnimationCount; ++id) {
        fromFiles[id] = new AnimationScript(kAnimationNames[id].file, 30.0f);
        ASSERT_GT(fromFiles[id]->frameCount, 0) << kAnimationNames[id].file;
    }
    PreloadAnimations(0, kAnimationCount - 1);
    for (int32_t id = 0; id < kAnimationCount; ++id) {
        const AnimationScript* file = fromFiles[id];
        const AnimationScript* packed = gAnimationSlots[id];
        ASSERT_NE(packed, nullptr) << id;
        EXPECT_EQ(packed->frameCount, file->frameCount) << id;
        EXPECT_EQ(packed->partCount, kRiderPartCount) << id;
        ASSERT_EQ(file->partCount, packed->partCount) << id;
        for (int32_t i = 0; i < packed->partCount; ++i) {
            EXPECT_EQ(packed->partNumbers[i], i) << id;
            EXPECT_TRUE(SameKeys(file->rotationKeys[i], packed->rotationKeys[i])) << id;
            EXPECT_TRUE(SameKeys(file->translationKeys[i], packed->translationKeys[i])) << id;
        }
        delete fromFiles[id];
    }
}

TEST_F(RiderPoseTest, EachFamilyMovesAsItsNameSays) {
    PosedModel posed;
    auto script = [](int32_t id) {
        AnimationScript* s = GetAnimation(id);
        EXPECT_NE(s, nullptr) << id;
        return s;
    };
    // Standing: the chest above the pelvis, the feet on the ground.
    AnimationScript* stand = script(kAnimStand);
    posed.Pose(stand, 0);
    Vec3 chest = posed.At(kRiderChest);
    EXPECT_NEAR(chest.z, 1.25f, 0.02f);
    EXPECT_NEAR(posed.At(kRiderFootLeft).z, 0.08f, 0.02f);

    // Runs swing the thighs in turn: a quarter in, the left one is ahead; three quarters in,
    // the right one.
    for (int32_t id = kAnimRunLimp; id <= kAnimRunSprint; ++id) {
        AnimationScript* run = script(id);
        int32_t n = run->frameCount;
        posed.Pose(run, n / 4);
        float leftAhead = posed.At(kRiderShinLeft).y - posed.At(kRiderShinRight).y;
        posed.Pose(run, 3 * n / 4);
        float rightAhead = posed.At(kRiderShinRight).y - posed.At(kRiderShinLeft).y;
        EXPECT_GT(leftAhead, 0.0f) << id;
        EXPECT_GT(rightAhead, 0.0f) << id;
    }

    // Lying loops, in the body the game lays down, are flat: chest and pelvis at one low
    // height; face down the head is ahead, on the back behind.
    const int32_t lying[2] = {kAnimLyingFace, kAnimLyingBack};
    for (int32_t id : lying) {
        posed.Pose(script(id), 0, id == kAnimLyingFace ? -90.0f : 90.0f);
        Vec3 pelvis = posed.At(kRiderPelvis);
        Vec3 lyingChest = posed.At(kRiderChest);
        EXPECT_NEAR(lyingChest.z, pelvis.z, 0.02f) << id;
        EXPECT_LT(pelvis.z, 0.2f) << id;
        float headAhead = posed.At(kRiderHead).y - pelvis.y;
        EXPECT_GT(id == kAnimLyingFace ? headAhead : -headAhead, 0.5f) << id;
    }

    // Get-ups start where the lying loop is and end standing, though still played in the
    // lying body (the game stands the body up as the stand takes over).
    for (int32_t id = kAnimGetUpFace; id < kAnimGetUpFace + 6; ++id) {
        AnimationScript* up = script(id);
        float pitch = id < kAnimGetUpBack ? -90.0f : 90.0f;
        posed.Pose(script(id < kAnimGetUpBack ? kAnimLyingFace : kAnimLyingBack), 0, pitch);
        Vec3 lyingChest = posed.At(kRiderChest);
        posed.Pose(up, 0, pitch);
        EXPECT_NEAR(posed.At(kRiderChest).z, lyingChest.z, 0.05f) << id;
        EXPECT_NEAR(posed.At(kRiderChest).y, lyingChest.y, 0.05f) << id;
        posed.Pose(up, up->frameCount - 1, pitch);
        Vec3 end = posed.At(kRiderChest);
        EXPECT_NEAR(end.z, chest.z, 0.02f) << id;
        EXPECT_NEAR(end.y, chest.y, 0.02f) << id;
    }

    // Looping scripts join: the step from the last frame back to the first is no larger
    // than the steps between frames (hands and feet, the parts that move most).
    for (int32_t id = 0; id < kAnimationCount; ++id) {
        if (!kAnimationNames[id].loops) continue;
        AnimationScript* loop = script(id);
        std::vector<std::array<Vec3, 4>> frames;
        for (int32_t f = 0; f < loop->frameCount; ++f) {
            posed.Pose(loop, f);
            frames.push_back({posed.At(kRiderHandLeft), posed.At(kRiderHandRight),
                              posed.At(kRiderFootLeft), posed.At(kRiderFootRight)});
        }
        auto distance = [](const std::array<Vec3, 4>& a, const std::array<Vec3, 4>& b) {
            float d = 0.0f;
            for (int k = 0; k < 4; ++k) {
                float dx = a[k].x - b[k].x, dy = a[k].y - b[k].y, dz = a[k].z - b[k].z;
                d = std::fmax(d, std::sqrt(dx * dx + dy * dy + dz * dz));
            }
            return d;
        };
        float step = 0.0f;
        for (size_t f = 0; f + 1 < frames.size(); ++f)
            step = std::fmax(step, distance(frames[f], frames[f + 1]));
        EXPECT_LE(distance(frames.back(), frames.front()), step * 1.5f + 1e-3f)
            << kAnimationNames[id].file;
    }

    // The jump crouches, then rises above the standing height.
    AnimationScript* jump = script(kAnimJump);
    float lowest = 9.0f;
    for (int32_t f = 0; f < jump->frameCount; ++f) {
        posed.Pose(jump, f);
        lowest = std::fmin(lowest, posed.At(kRiderPelvis).z);
    }
    posed.Pose(jump, jump->frameCount - 1);
    EXPECT_LT(lowest, 0.8f);
    EXPECT_GT(posed.At(kRiderPelvis).z, 1.0f);

    // Leans go monotonically from upright to full lean; the positive-lean files ("leanr", what
    // Lean Left plays) roll the rider to its left, with the cycle, the others to its right.
    for (int32_t set = 0; set < 3; ++set) {
        for (int32_t side = 0; side < 2; ++side) {
            int32_t id = (side ? kAnimLeanPositive : kAnimLeanNegative) + set +
                         kMountedAnimationSetSize * set;
            AnimationScript* leanScript = script(id);
            float sign = side ? -1.0f : 1.0f;
            float last = -1.0f;
            for (int32_t f = 0; f < leanScript->frameCount; ++f) {
                posed.Pose(leanScript, f);
                float out = sign * posed.At(kRiderHead).x;
                EXPECT_GE(out, last) << id << " frame " << f;
                last = out;
            }
            EXPECT_GT(last, 0.3f) << id;
        }
    }
}

TEST_F(RiderPoseTest, RidersAreDrawnStandingRunningLyingAndRiding) {
    struct Case {
        const char* golden;
        int32_t id;
        int32_t frame;
        bool mounted;
    };
    const Case cases[] = {{"stand", kAnimStand, 0, false},
                          {"run", kAnimRunSprint, 2, false},
                          {"lie", kAnimLyingBack, 0, false},
                          {"ride", kAnimRideMedium, 0, true}};
    const Vec3 at{500, 505, 0};
    for (const Case& c : cases) {
        MakeView(120, 120, {503.4f, 504.2f, 1.3f}, {500, 505, 0.8f});
        Rider* rider = new Rider(0, at, 0.0f, 0);
        Rocket* rocket = nullptr;
        if (c.mounted) {
            rocket = new Rocket(0, nullptr);
            rocket->position = Vec3{at.x, at.y, 0.45f};
            rider->PlaceOnRocket(rocket);
            rocket->PlaceModel();
        }
        if (c.id == kAnimLyingBack) {
            rider->state = kRiderTumbling; // landing lays the body down and plays the loop
            rider->Land();
        }
        rider->PlayAnimation(c.id, 1.0f);
        rider->SeekAnimationFrame(c.frame);
        rider->PlaceModel();
        EXPECT_TRUE(testsupport::MatchesGolden(RenderFrame(),
                                               std::string("models/rider-") + c.golden + ".png"))
            << c.golden;
        if (rocket) rider->PlaceOnRocket(nullptr);
        delete rider;
        delete rocket;
    }
}

namespace {

// The chest's height above the pelvis on the model as drawn: about 0.3 upright, about 0
// lying.
float ChestRise(Rider* rider) {
    rider->PlaceModel();
    RwlClump* clump = rider->bodyModel ? rider->bodyModel->PrepareClump() : nullptr;
    if (!clump) return -1.0f;
    return PartAt(clump, kRiderChest).z - PartAt(clump, kRiderPelvis).z;
}

void Tick(Rider* rider, uint32_t word) {
    rider->SetControlWord(word);
    rider->Update();
    ++gTickCount;
}

} // namespace

TEST_F(RiderPoseTest, AThrownRiderTumblesLiesGetsUpAndRemountsPosedAllTheWay) {
    MakeView(120, 120, {503.4f, 504.2f, 1.3f}, {500, 505, 0.8f});
    Rocket* rocket = new Rocket(0, nullptr);
    rocket->position = Vec3{500, 505, 0.45f};
    Rider* rider = new Rider(0, Vec3{500, 505, 0}, 0.0f, 0);
    rider->PlaceOnRocket(rocket);
    EXPECT_EQ(rider->currentAnimation, kFirstMountedAnimation);
    EXPECT_TRUE(rider->IsAnimationPlaying());

    rider->ThrowOff();
    EXPECT_EQ(rider->state, kRiderTumbling);
    EXPECT_EQ(rider->currentAnimation, kAnimFlail);
    EXPECT_TRUE(rider->IsAnimationPlaying());

    rider->Land();
    ASSERT_EQ(rider->state, kRiderLying);
    EXPECT_TRUE(rider->currentAnimation == kAnimLyingFace ||
                rider->currentAnimation == kAnimLyingBack);
    EXPECT_NEAR(ChestRise(rider), 0.0f, 0.05f);

    Tick(rider, 0);
    Tick(rider, 0);
    Tick(rider, kControlRunForward);
    ASSERT_EQ(rider->state, kRiderGettingUp);
    AnimationScript* getUp = rider->currentScript;
    ASSERT_NE(getUp, nullptr);
    // The get-up plays its frames at 30 per second, one mixer step every second tick.
    int ticks = 0;
    while (rider->state == kRiderGettingUp && ticks < 200) {
        Tick(rider, 0);
        ++ticks;
    }
    EXPECT_EQ(rider->state, kRiderOnFoot);
    EXPECT_GE(ticks, 2 * (getUp->frameCount - 1));
    EXPECT_LE(ticks, 2 * (getUp->frameCount + 2));
    EXPECT_EQ(rider->currentAnimation, kAnimStand);
    EXPECT_NEAR(ChestRise(rider), 0.3f, 0.05f);

    rider->PlaceOnRocket(rocket);
    EXPECT_EQ(rider->state, kRiderRiding);
    EXPECT_EQ(rider->currentAnimation, kFirstMountedAnimation);
    EXPECT_TRUE(rider->IsAnimationPlaying());
    rider->PlaceOnRocket(nullptr);
    // The throw tied the rider to its cycle: that cable goes first (its ends name both).
    while (ListNode* cable = gCables.head) delete cable;
    rider->tether = nullptr;
    delete rider;
    delete rocket;
}
