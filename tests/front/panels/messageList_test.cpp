/*
 * Checks how the message list sorts its panels against the view rectangle and which of them it
 * draws or erases as a result. Adding a panel makes a record that says whether it lies inside the
 * view or overlaps it. Draw uses this to choose between the screen and the view's raster, and
 * Remove to erase only the part outside. The tests add white boxes that count their draws, and
 * read colours back from the front raster. SetViewRect has to come first, as no layout is done
 * before it.
 */
#include "front/panels/messageList.h"
#include "panelFixture.h"
#include "platform/display/displayDevice.h"

#include <gtest/gtest.h>

namespace {

using MessageListTest = testsupport::PanelTest;

// A panel of a given size at a position, counting its draws.
class Box : public Panel {
public:
    Box(int32_t atX, int32_t atY, int32_t w, int32_t h, int* drawn = nullptr)
        : Panel(atX, atY, 0, 0), draws(drawn) {
        raster = CreatePanelRaster(w, h, 0);
        if (raster) raster->FillRect(gDisplay->MakeColor(255, 255, 255), 0, 0, w, h);
    }
    // Counts calls, so a panel drawn onto the screen and into the view in one pass counts twice.
    void Draw(Pixmap* target) override {
        if (draws) ++*draws;
        Panel::Draw(target);
    }
    // Borrowed from the test and may be null; the counter has to outlive the box.
    int* draws;
};

TEST_F(MessageListTest, LayoutSortsPanelsAgainstTheViewByStrictEdges) {
    MessageList list;
    list.SetViewRect(0, 0, 640, 300);
    struct Case {
        int32_t x, y, w, h, inside, overlaps;
    };
    // A box at y 290 ends at 310, past the view's bottom of 300, so it overlaps without being
    // inside. At x -99 the last of 100 columns is column 0, which does not yet count as an
    // overlap.
    const Case cases[] = {
        {10, 10, 100, 20, 1, 1},  {10, 290, 100, 20, 0, 1}, {10, 310, 100, 20, 0, 0},
        {600, 10, 100, 20, 0, 1}, {-99, 10, 100, 20, 0, 0}, // last column on the left edge
    };
    for (const Case& c : cases) {
        auto* box = new Box(c.x, c.y, c.w, c.h);
        const int over = list.Add(box);
        const MessageList::Record& record = list.records.back();
        EXPECT_EQ(record.inside, c.inside) << c.x << "," << c.y;
        EXPECT_EQ(record.overlaps, c.overlaps) << c.x << "," << c.y;
        EXPECT_EQ(over, c.overlaps) << "the list answers whether any panel overlaps";
        list.Remove(box);
    }
    EXPECT_EQ(gMessagesOverView, 0);
}

TEST_F(MessageListTest, BeforeTheViewIsSetNothingIsLaidOut) {
    MessageList list;
    // Starts at 1 so that the 0 below shows that Add wrote it.
    gMessagesOverView = 1;
    EXPECT_EQ(list.Add(new Box(10, 310, 10, 10)), 0);
    EXPECT_EQ(gMessagesOverView, 0);
    EXPECT_EQ(list.records[0].overlaps, 1) << "a new record counts as overlapping";
}

TEST_F(MessageListTest, RemovingErasesOnlyWhatLiesOutsideTheView) {
    Pixmap* front = gDisplay->GetFrontRaster();
    ASSERT_NE(front, nullptr);
    MessageList list;
    list.fillColour = gDisplay->MakeColor(64, 64, 64);
    list.SetViewRect(0, 100, 640, 200);
    const uint32_t black = gDisplay->MakeColor(0, 0, 0);
    struct Case {
        int32_t y;
        int erasedRows; // from the panel's top
    };
    // The view starts at y 100. A panel at 20 lies wholly above it and loses all 20 rows, one at
    // 90 loses rows 90 to 99, and one at 150 loses none.
    const Case cases[] = {{20, 20}, {90, 10}, {150, 0}};
    for (const Case& c : cases) {
        front->FillRect(black, 0, 0, 640, 480);
        auto* box = new Box(50, c.y, 30, 20);
        list.Add(box);
        list.Remove(box);
        for (int row = 0; row < 20; ++row)
            EXPECT_EQ(front->GetPixel(60, c.y + row) == list.fillColour, row < c.erasedRows)
                << "panel at y " << c.y << ", row " << row;
    }
}

TEST_F(MessageListTest, DrawRedrawsChangedPanelsOnTheScreenAndOverlappingOnesInTheView) {
    MessageList list;
    list.SetViewRect(0, 0, 640, 300);
    int insideDraws = 0, outsideDraws = 0;
    auto* inside = new Box(10, 10, 20, 10, &insideDraws);
    auto* outside = new Box(10, 400, 20, 10, &outsideDraws);
    list.Add(inside);
    list.Add(outside);
    Pixmap* view = CreatePanelRaster(640, 300, 0);
    list.Draw(view, 0);
    EXPECT_EQ(insideDraws, 1) << "unchanged: only into the view";
    EXPECT_EQ(outsideDraws, 0);
    outside->redraw = 1;
    list.Draw(view, 0);
    EXPECT_EQ(outsideDraws, 1);
    EXPECT_EQ(outside->redraw, 0) << "Draw clears the changed flag";
    // The inside panel had one draw from each earlier pass and now gets two, making 4. The outside
    // one gets only its screen draw, making 2.
    list.Draw(view, 1);
    EXPECT_EQ(insideDraws, 4) << "force: onto the screen, then into the view";
    EXPECT_EQ(outsideDraws, 2);
    // Changed for one Draw only and put back at once, so the clean-up meets the display kind it
    // expects.
    gDisplay->kind = kDisplayAccelerated;
    list.Draw(view, 0);
    gDisplay->kind = kDisplayWindowed;
    EXPECT_EQ(outsideDraws, 3) << "the accelerated display draws every panel every frame";
    delete view;
}

TEST(ScoreMessageTop, IsSetBySetScoreMessageTop) {
    SetScoreMessageTop(40);
    EXPECT_EQ(gScoreMessageTop, 40);
    // The value is global, so it is set to 8 again for the tests that follow.
    SetScoreMessageTop(8);
}

} // namespace
