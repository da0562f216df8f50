// Hot spots, menu navigation and the screen factory.
#include "front/screens/frontEndPictures.h"
#include "front/screens/gameApp.h"
#include "front/screens/menuScreen.h"
#include "front/screens/publisherLogoScreen.h"
#include "front/screens/titleScreen.h"
#include "platform/core/devFile.h"
#include "platform/display/bmpHeader.h"
#include "platform/displayFixture.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(ScreenFactory, UnknownIdsMakeATitleScreen) {
    for (int32_t id : {0, 21, -5, 24, 665}) {
        std::unique_ptr<AppState> state(CreateScreen(id));
        // dynamic_cast also accepts a derived class, so the second check is needed to tell a plain
        // title screen from a TitleReturnScreen.
        EXPECT_NE(dynamic_cast<TitleScreen*>(state.get()), nullptr) << id;
        EXPECT_EQ(dynamic_cast<TitleReturnScreen*>(state.get()), nullptr) << id;
    }
    std::unique_ptr<AppState> logo(CreateScreen(666));
    EXPECT_NE(dynamic_cast<PublisherLogoScreen*>(logo.get()), nullptr);
    std::unique_ptr<AppState> attract(CreateScreen(22));
    auto* title = dynamic_cast<TitleReturnScreen*>(attract.get());
    ASSERT_NE(title, nullptr);
    // The two title screens differ in where their time-out leads: 4 from this one, 3 from the
    // plain one.
    EXPECT_EQ(title->OnTimeout(), 4);
    EXPECT_EQ(std::unique_ptr<TitleScreen>(new TitleScreen)->OnTimeout(), 3);
}

// A menu of area hot spots (no pictures) with ids in list order.
class AreaMenu : public MenuScreen {
public:
    // Ids 1, 2, 3 give areas 40 wide at x = 10, 60 and 110, which do not overlap. The first
    // becomes head of the list and highlighted; the others go to its end, so list order is the
    // order of ids.
    explicit AreaMenu(std::vector<int> ids) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto* h = new HotSpot(10 + 50 * static_cast<int>(i), 10, ids[i], nullptr, nullptr,
                                  nullptr, nullptr, 0, 40, 40);
            if (!hotSpots)
                hotSpots = highlighted = h;
            else
                hotSpots->Append(h);
        }
        // With no ids there is nothing to highlight. The picture tests pass an empty list and fill
        // the menu through BuildHotSpots instead.
        if (highlighted) highlighted->highlighted = 1;
    }
    // Sets only the pointer, from which navigation starts. The flag of the hot spot highlighted
    // before stays as it was, so this is no full change of highlight.
    void Select(int id) { highlighted = hotSpots->FindById(id); }
    int Target(uint32_t command) {
        HotSpot* h = FindNavigationTarget(command);
        // -100 stands for a null target. It is neither an id used here nor one of the negative
        // codes in the rows.
        return h ? h->id : -100;
    }
};

TEST(MenuNavigation, RowsAndListOrder) {
    struct Case {
        const char* what;
        std::vector<NavigationRow> rows;
        int from;
        uint32_t command;
        int expected; // -100: no move
    };
    // A row starts with the id it belongs to, then come the targets for left and right, then the
    // two for up and down. Negative entries are codes. In the -4 case ids 1 and 2 have rows, so 3
    // is the first without one. In the -5 case the -7 row matches first but passes, and the row of
    // id 1 then answers 3.
    const Case cases[] = {
        {"no rows: up wraps to the last", {}, 1, kMenuArrowUp, 3},
        {"no rows: down goes on", {}, 1, kMenuArrowDown, 2},
        {"no rows: down wraps to the first", {}, 3, kMenuStickDown, 1},
        {"no rows: left and right go to the first", {}, 3, kMenuArrowRight, 1},
        {"a row's entry", {{2, 1, 3, -1, -1}}, 2, kMenuArrowRight, 3},
        {"-1 stays", {{2, 1, 3, -1, -1}}, 2, kMenuStickUp, -100},
        {"an id no hot spot has moves nothing", {{2, 9, 3, -1, -1}}, 2, kMenuArrowLeft, -100},
        {"-4: the first without a row", {{1, -4, -4, -4, -4}, {2, 0, 0, 0, 0}}, 1, kMenuArrowUp, 3},
        {"-7 applies to any", {{-7, 3, 3, 3, 3}}, 1, kMenuArrowLeft, 3},
        {"-7 first, its -5 passes to the next row",
         {{-7, -5, 2, 2, 2}, {1, 3, 3, 3, 3}},
         1,
         kMenuArrowLeft,
         3},
        {"-7 first decides before the own row",
         {{-7, 2, 2, 2, 2}, {1, 3, 3, 3, 3}},
         1,
         kMenuArrowLeft,
         2},
        {"rows all say nothing: list order", {{1, -6, -6, -6, -2}}, 1, kMenuArrowDown, 2},
    };
    for (const Case& c : cases) {
        // A new menu for each case, so that rows set by one case cannot answer for the next.
        AreaMenu menu({1, 2, 3});
        if (!c.rows.empty()) menu.SetNavigationRows(c.rows.data(), static_cast<int>(c.rows.size()));
        menu.Select(c.from);
        EXPECT_EQ(menu.Target(c.command), c.expected) << c.what;
    }
}

TEST(MenuNavigation, PauseCodeStoresTheScreenAndInsidePauseMenuResumes) {
    AreaMenu menu({1});
    gReturnScreenId = 0;
    gScreenId = 7;
    int result = 0;
    EXPECT_EQ(menu.OnCommand(kMenuPause, &result), 1);
    EXPECT_EQ(result, 18);
    // 0 means that no screen is stored, so the current 7 is taken. The second pause comes from
    // screen 9 but must not replace it, or the way back to the first screen would be lost.
    EXPECT_EQ(gReturnScreenId, 7);
    gScreenId = 9;
    menu.OnCommand(kMenuPause, &result);
    EXPECT_EQ(gReturnScreenId, 7) << "an id already stored stays";
    gReturnScreenId = 0;
    gScreenId = 0;
}

class HotSpotPictures : public testsupport::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        root = testsupport::MakeTempDir("hotspots");
        gRootDirectory = root;
        gInstallationType = 0;
        Make(16);
    }
    // A 10 x 10 picture: colour 1 with a hole of colour 0 (its top-left) in the left half.
    void Write(const std::string& name) {
        std::filesystem::create_directories(root + "/data/select/buttons");
        // Row by row, ten to a row: columns 0 to 4 get index 0 and columns 5 to 9 keep index 1.
        std::vector<uint8_t> pixels(100, 1);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 5; ++x) pixels[y * 10 + x] = 0;
        const uint8_t colors[6] = {255, 0, 255, 0, 200, 0};
        WriteBmp8((root + "/data/select/buttons/" + name + ".bmp").c_str(), 10, 10, pixels.data(),
                  colors, 2);
    }
    std::string root;
};

TEST_F(HotSpotPictures, ClickOnATransparentPixelFallsThrough) {
    Write("front");
    AreaMenu menu({});
    const HotSpotDescriptor descriptors[1] = {{"", "front", "", 100, 100, 1, 2, 0}};
    menu.BuildHotSpots(descriptors, 1, 1, 0, 0);
    ASSERT_NE(menu.hotSpots, nullptr);
    // Covers the same square as the picture. Being later in the list, it is asked only when the
    // picture lets the point through.
    menu.hotSpots->Append(
        new HotSpot(100, 100, 2, nullptr, nullptr, nullptr, nullptr, 0, 10, 10)); // behind
    HotSpot* hit = nullptr;
    // x = 107 is column 7 of the picture, in the solid half. x = 102 below is column 2, in the
    // hole, and x = 111 lies beyond the last column at 109.
    ASSERT_EQ(menu.hotSpots->FindAt(107, 105, &hit), 1);
    EXPECT_EQ(hit->id, 1) << "an opaque pixel hits the picture";
    ASSERT_EQ(menu.hotSpots->FindAt(102, 105, &hit), 1);
    EXPECT_EQ(hit->id, 2) << "a transparent pixel hits what lies behind";
    EXPECT_EQ(menu.hotSpots->FindAt(111, 105, &hit), 0);
    // A miss also clears the pointer, so the hit of the call before cannot be taken for a new one.
    EXPECT_EQ(hit, nullptr);
}

// A later hot spot whose pictures failed is left out; the first descriptor's stays the head
// of the list and the highlighted one, but is never hit.
TEST_F(HotSpotPictures, AHotSpotWhosePicturesFailedIsLeftOutButTheFirstStaysTheHead) {
    Write("second");
    AreaMenu menu({});
    // The first two share the place (50, 50), so the point tested below lies within both and the
    // valid flag has to decide between them.
    const HotSpotDescriptor descriptors[3] = {{"", "missing", "", 50, 50, 1, 0, 0},
                                              {"", "second", "", 50, 50, 2, 0, 0},
                                              {"", "absent", "", 0, 0, 3, 0, 0}};
    menu.BuildHotSpots(descriptors, 3, 1, 0, 0);
    ASSERT_NE(menu.hotSpots, nullptr);
    EXPECT_EQ(menu.hotSpots->id, 1);
    EXPECT_EQ(menu.hotSpots->valid, 0);
    EXPECT_EQ(menu.highlighted, menu.hotSpots);
    EXPECT_EQ(menu.hotSpots->highlighted, 1);
    ASSERT_NE(menu.hotSpots->next, nullptr);
    EXPECT_EQ(menu.hotSpots->next->id, 2);
    EXPECT_EQ(menu.hotSpots->next->next, nullptr);
    HotSpot* hit = nullptr;
    // (52, 52) is column 2 of the picture, in its hole, and still hits. The descriptor has 0 where
    // the one in the transparency test has 2, so here the whole rectangle counts.
    ASSERT_EQ(menu.hotSpots->FindAt(52, 52, &hit), 1);
    EXPECT_EQ(hit->id, 2) << "the invalid head is never hit";
    // The head cannot be hit but still serves as the starting point for navigation.
    EXPECT_EQ(menu.Target(0x53), 2) << "down from the head";
}

TEST_F(HotSpotPictures, BlinkEndsInTheFormerStateAfterOneCount) {
    Write("b");
    Pixmap* off = gDisplay->LoadPixmap(GetFrontEndFilePath(1, "b"), 0, 0);
    Pixmap* on = gDisplay->LoadPixmap(GetFrontEndFilePath(1, "b"), 0, 0);
    HotSpot h(0, 0, 1, off, on, nullptr, nullptr, 1, 0, 0);
    EXPECT_EQ(h.kind, kHotSpotTwoState);
    ASSERT_EQ(h.valid, 1);
    // The size passed in is 0 by 0, so the width comes from the picture. The right edge is
    // inclusive: 0 + 10 - 1 = 9.
    EXPECT_EQ(h.right, 9);
    h.Blink(gDisplay->GetFrontRaster(), 1);
    EXPECT_EQ(h.on, 0);
    // Starts from on at 0, as the first call left it, and ends at 1 after two counts.
    h.Blink(gDisplay->GetFrontRaster(), 2);
    EXPECT_EQ(h.on, 1);
    HotSpot onOnly(0, 0, 3, nullptr, on, nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(onOnly.valid, 0) << "an on picture without an off picture";
}

} // namespace
