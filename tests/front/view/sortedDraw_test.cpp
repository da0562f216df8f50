// Back-to-front drawing: the 2D classifications and the merge of the sorted lists, with the
// order of drawing observed.
#include "front/view/sortedDraw.h"

#include "front/models/modelInstance.h"
#include "match/gameSystems.h"
#include "port/rwl/rwl.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::vector<ModelInstance*> gDrawn;

void Record(ModelInstance* instance) {
    gDrawn.push_back(instance);
}

class SortedDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        gDrawn.clear();
        gModelDrawObserver = Record;
        gWorldScene = port::rwl::RwlCreateScene();
    }
    void TearDown() override {
        gModelDrawObserver = nullptr;
        port::rwl::RwlDestroyScene(gWorldScene);
        gWorldScene = nullptr;
    }
    ModelInstance* Point(float x, float y, float z = 0.0f) {
        auto& m = owned.emplace_back(std::make_unique<ModelInstance>());
        m->position = {x, y, z};
        return m.get();
    }
    ModelInstance* Wall(float ax, float ay, float bx, float by, float top = 5.0f) {
        auto& m = owned.emplace_back(std::make_unique<ModelInstance>());
        m->sortPoints[0] = {ax, ay, 0};
        m->sortPoints[1] = {bx, by, 0};
        m->top = top;
        return m.get();
    }
    std::vector<std::unique_ptr<ModelInstance>> owned;
};

} // namespace

TEST(SegmentTests, ClassifyPointsModelsAndDiscs) {
    // A segment across the view at y = 10 from x = -5 to 5, the eye at the origin.
    const struct {
        float px, py;
        int point, model;
    } cases[] = {
        {0, 20, 3, 3},      // behind the segment: hidden
        {0, 5, 1, 1},       // in front of it
        {-5.05f, 10, 0, 1}, // within 0.1 of an end
        {20, 20, 2, 0},     // beyond the line but outside the segment's angle, disc clear
        {0, -5, 0, 0},      // across the eye's parallel
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyPointBySegment(c.px, c.py, -5, 10, 5, 10), c.point)
            << c.px << "," << c.py;
        EXPECT_EQ(ClassifyModelBySegment(c.px, c.py, -5, 10, 5, 10), c.model)
            << c.px << "," << c.py;
    }
    // A disc of radius 0.5 grazed by an end nearer than it, or by one farther.
    EXPECT_EQ(ClassifyDiscBySegmentEnds(5.3f, 20, 2.65f, 10, 8, 8), 3);
    EXPECT_EQ(ClassifyDiscBySegmentEnds(5.3f, 20, 10.6f, 40, -8, 8), 1);
    EXPECT_EQ(ClassifyDiscBySegmentEnds(0.2f, 0.2f, 5, 12, 8, 8), 1); // the eye inside the disc
    EXPECT_EQ(ClassifyDiscBySegmentEnds(0, 10, 5, 12, 8, 8), 0);
    EXPECT_FLOAT_EQ(SegmentDistanceSquared(1, 1, 1, 1, 4, 5), 25.0f);
}

TEST_F(SortedDrawTest, WithoutWallsModelsAreDrawnInSortedOrder) {
    ModelInstance* far = Point(0, 30);
    ModelInstance* mid = Point(1, 20);
    ModelInstance* near = Point(-1, 10);
    ModelInstance* hidden = Point(0, 5);
    hidden->renderState = 2;
    ModelInstance* list[] = {far, mid, hidden, near};
    DrawSortedModels({0, 0, 2}, 4, list, 0, nullptr);
    EXPECT_EQ(gDrawn, (std::vector<ModelInstance*>{far, mid, near}));
    for (ModelInstance* m : list) EXPECT_EQ(m->renderState & kRenderDrawing, 0);
}

TEST_F(SortedDrawTest, AModelBehindAWallComesFirstAndOneInFrontAfter) {
    ModelInstance* wall = Wall(-5, 15, 5, 15);
    ModelInstance* behind = Point(0, 25);
    ModelInstance* front = Point(0, 8);
    ModelInstance* atEnd = Point(5.05f, 15); // within 0.1 of the end: in front
    ModelInstance* points[] = {behind, atEnd, front};
    ModelInstance* walls[] = {wall};
    DrawSortedModels({0, 0, 2}, 3, points, 1, walls);
    ASSERT_EQ(gDrawn.size(), 4u);
    EXPECT_EQ(gDrawn[0], behind);
    EXPECT_EQ(gDrawn[1], wall);
    EXPECT_EQ(gDrawn[3], front);
}

TEST_F(SortedDrawTest, ModelsAboveLowWallsWaitForThemAndStallsStillDrawEverything) {
    // The eye above a model that stands higher than a low wall: the wall goes first.
    ModelInstance* low = Wall(-5, 15, 5, 15, 1.0f);
    ModelInstance* high = Point(0, 10, 3.0f);
    ModelInstance* points[] = {high};
    ModelInstance* walls[] = {low};
    DrawSortedModels({0, 0, 10}, 1, points, 1, walls);
    EXPECT_EQ(gDrawn, (std::vector<ModelInstance*>{low, high}));

    // Two walls crossing each other hide each other: the passes stall, and everything is
    // still drawn once.
    gDrawn.clear();
    ModelInstance* a = Wall(-10, 10, 10, 30);
    ModelInstance* b = Wall(10, 10, -10, 30);
    ModelInstance* p = Point(0, 40);
    ModelInstance* crossing[] = {a, b};
    ModelInstance* points2[] = {p};
    DrawSortedModels({0, 0, 2}, 1, points2, 2, crossing);
    ASSERT_EQ(gDrawn.size(), 3u);
    EXPECT_EQ(gDrawn[0], p);
}
