/*
 * Drives each panel type directly, by setting public fields and calling Update, Render, Printf or
 * SetAlign, then reads back offsets, sizes, return values and pixels. Time never comes from a
 * clock here: the milliseconds passed to Update are the only thing that moves timers and blink
 * phases. The tests based on PanelTest create their rasters through gDisplay, and the two plain
 * TEST cases do without a display. Text widths are expected in multiples of the fixture's fixed
 * character size, so they follow from the length of the string.
 */
#include "front/panels/blinkPanel.h"
#include "front/panels/numberPanel.h"
#include "front/panels/textCaret.h"
#include "front/panels/textPanel.h"
#include "panelFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::kCharWidth;
using testsupport::kLineHeight;
using testsupport::TextWidth;

constexpr FontStyle kFont = {"ylws01s", 0, 0, 0, 0, 0};

using PanelTest = testsupport::PanelTest;

// Update counts the given milliseconds off the remaining time and stops at 0: with a period of 500
// the steps leave 300, 100 and 0. Once at 0 it keeps answering 1 however small the next step, so a
// caller that misses the first 1 still sees the timer run out.
TEST(PanelTimer, RunsOutOnceAndKeepsAnsweringOne) {
    Panel untimed(0, 0, 0, 0);
    EXPECT_EQ(untimed.Update(1000000, nullptr), 0) << "period 0 never expires";

    Panel panel(0, 0, 0, 0);
    panel.SetTimer(500);
    struct Step {
        int32_t ms;
        int answer;
        int32_t remaining;
    };
    const Step steps[] = {{200, 0, 300}, {200, 0, 100}, {100, 1, 0}, {1, 1, 0}, {50, 1, 0}};
    for (const Step& s : steps) {
        EXPECT_EQ(panel.Update(s.ms, nullptr), s.answer) << s.ms;
        EXPECT_EQ(panel.timerRemaining, s.remaining);
    }
    // A period of 0 means no timer, which must be told apart from a timer that has run down to 0
    // remaining.
    panel.SetTimer(0);
    EXPECT_EQ(panel.Update(10, nullptr), 0) << "SetTimer(0) removes the timer";
}

TEST_F(PanelTest, AlignmentOffsetsFollowTheRasterAndTheMode) {
    Panel panel(100, 50, 0, 0);
    panel.SetAlign(1);
    int32_t left = 0, top = 0;
    panel.GetTopLeft(&left, &top);
    EXPECT_EQ(left, 100) << "no raster yet: offsets stay (0, 0)";
    EXPECT_EQ(top, 50);
    // Half sizes round down: a 5 x 3 raster gives 5 / 2 = 2 and 3 / 2 = 1, so the top-left goes
    // from (100, 50) to (98, 49). The offsets are worked out inside SetAlign, which is why it is
    // called again after each change of raster.
    panel.raster = gDisplay->CreatePixmap(5, 3, 1, nullptr, 0, nullptr);
    panel.SetAlign(1);
    EXPECT_EQ(panel.offsetX, -2);
    EXPECT_EQ(panel.offsetY, -1);
    panel.GetTopLeft(&left, &top);
    EXPECT_EQ(left, 98);
    EXPECT_EQ(top, 49);
    delete panel.raster;
    panel.raster = gDisplay->CreatePixmap(40, 3, 1, nullptr, 0, nullptr);
    // Mode 2 moves the panel left by its whole width, so its right edge stands at the position,
    // and leaves the vertical offset at 0.
    panel.SetAlign(2);
    EXPECT_EQ(panel.offsetX, -40);
    EXPECT_EQ(panel.offsetY, 0);
    panel.SetAlign(7);
    EXPECT_EQ(panel.offsetX, -40) << "an unknown mode keeps the offsets";
}

TEST_F(PanelTest, DrawNeedsAReadyShownRaster) {
    Pixmap* target = gDisplay->CreatePixmap(20, 20, 0, nullptr, 0, nullptr);
    // The target starts filled with 0, so a white pixel can only come from the panel's raster. The
    // 4 x 4 raster at (2, 2) covers 2 to 5 on both axes: (3, 3) is inside it and (6, 6) just past
    // its corner.
    target->FillRect(0, 0, 0, 20, 20);
    Panel panel(2, 2, 0, 0);
    panel.Draw(target); // no raster: nothing, no fault
    panel.raster = gDisplay->CreatePixmap(4, 4, 0, nullptr, 0, nullptr);
    const uint32_t white = gDisplay->MakeColor(255, 255, 255);
    panel.raster->FillRect(white, 0, 0, 4, 4);
    panel.ready = 0;
    panel.Draw(target);
    EXPECT_NE(target->GetPixel(3, 3), white);
    panel.ready = 1;
    panel.visible = 0;
    panel.Draw(target);
    EXPECT_NE(target->GetPixel(3, 3), white);
    panel.visible = 1;
    panel.Draw(target);
    EXPECT_EQ(target->GetPixel(3, 3), white);
    EXPECT_NE(target->GetPixel(6, 6), white);
    delete target;
}

TEST_F(PanelTest, NumberPanelKeepsItsRasterWhileTheSizeStays) {
    NumberPanel number(kFont, 320, 100, 1000, 1, 3);
    Pixmap* first = number.raster;
    ASSERT_NE(first, nullptr);
    for (int32_t v : {2, 1}) {
        number.value = v;
        number.Render();
        EXPECT_EQ(number.raster, first) << "equal digit widths reuse the raster";
    }
    // A second digit doubles the width, and the centring offset must follow: half of two
    // characters is one whole character. Going back to 9 must shrink both again.
    number.value = 10;
    number.Render();
    EXPECT_EQ(number.GetWidth(), 2 * kCharWidth);
    EXPECT_EQ(number.offsetX, -kCharWidth);
    number.value = 9;
    number.Render();
    EXPECT_EQ(number.GetWidth(), kCharWidth);
    EXPECT_EQ(number.offsetX, -(kCharWidth / 2)) << "a narrower number is centred again";
    EXPECT_EQ(number.ready, 1);
}

TEST_F(PanelTest, TextPanelSizesPictureAndTextAndCutsLongTexts) {
    TextPanel empty(kFont, 10, 10, 0, 0, nullptr);
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetHeight(), 0);

    TextPanel centred(kFont, 200, 40, 0, 1, "%s", "abcd");
    EXPECT_EQ(centred.offsetX, -(TextWidth("abcd") / 2));
    // Printing a new text must work out the centring offset again from the new width, or the
    // longer text would grow to the right only.
    centred.Printf("%s", "abcdefghij");
    EXPECT_EQ(centred.offsetX, -(TextWidth("abcdefghij") / 2)) << "the centre stays put";

    Pixmap* portrait = gDisplay->CreatePixmap(24, 24, 1, nullptr, 0, nullptr);
    TextPanel withPicture(kFont, 0, 0, 0, 0, "%s", "Score: 10");
    withPicture.SetPicture(portrait);
    EXPECT_EQ(withPicture.GetHeight(), 24);
    EXPECT_EQ(withPicture.GetWidth(), 24 + TextWidth("Score: 10"));

    // A name from a peer or a file longer than the panel's buffer is cut at 99 characters.
    const std::string longName(300, 'x');
    // The name goes in as an argument of "%s", so percent signs in it are not read as a format.
    // The width is checked against 99 characters to show that the panel is measured from the cut
    // text and not from the 300 given.
    TextPanel named(kFont, 0, 0, 0, 0, "%s", longName.c_str());
    EXPECT_EQ(named.text.size(), 99u);
    EXPECT_EQ(named.GetWidth(), TextWidth(std::string(99, 'x')));
    delete portrait;
}

TEST_F(PanelTest, BlinkPanelAlternatesAndOutlivesNothing) {
    auto* shown = new TextPanel(kFont, 30, 40, 1000, 0, "%s", "GO");
    BlinkPanel blink(shown, 500, 0);
    ASSERT_NE(blink.blankPanel, nullptr);
    EXPECT_EQ(blink.blankPanel->GetWidth(), shown->GetWidth());
    struct Step {
        int32_t ms;
        bool blank;
        int32_t changed;
    };
    // The shown phase lasts the text panel's own 1000 ms and the blank phase the 500 ms given to
    // the blink panel. Summed up, the steps reach 999, 1000, 1499, 1500 and 2500 ms, so the flips
    // fall at 1000, 1500 and 2500, and only those steps report a change.
    const Step steps[] = {
        {999, false, 0}, {1, true, 1}, {499, true, 0}, {1, false, 1}, {1000, true, 1}};
    for (const Step& s : steps) {
        int32_t changed = 0;
        EXPECT_EQ(blink.Update(s.ms, &changed), 0) << "lifetime 0 never runs out";
        EXPECT_EQ(blink.displayed == blink.blankPanel, s.blank) << s.ms;
        EXPECT_EQ(changed, s.changed);
    }

    BlinkPanel timed(new TextPanel(kFont, 0, 0, 1000, 0, "%s", "A"), 500, 2000);
    EXPECT_EQ(timed.Update(1500, nullptr), 0);
    EXPECT_EQ(timed.Update(501, nullptr), 1) << "whatever the phase";

    // Moving the blink panel must move both of its children, or the value would jump between
    // phases.
    blink.SetPos(7, 9);
    int32_t px = 0, py = 0;
    blink.shownPanel->GetPos(&px, &py);
    EXPECT_EQ(px, 7);
    blink.blankPanel->GetPos(&px, &py);
    EXPECT_EQ(py, 9);
    blink.shownPanel->SetAlign(1);
    blink.GetTopLeft(&px, &py);
    EXPECT_EQ(px, 7) << "a blink panel's top-left is its own position";
}

// Here an answer of 1 means that the caret has just flipped and not that a timer ran out. The 499
// and 1 ms steps show that elapsed time adds up over calls. In the off phase the raster is filled
// with its colour key, so nothing of the bar is left.
TEST_F(PanelTest, CaretBlinksEvery500Ms) {
    TextCaret caret;
    caret.width = 5;
    caret.Rebuild();
    ASSERT_NE(caret.raster, nullptr);
    EXPECT_EQ(caret.on, 1);
    const uint32_t bar = gDisplay->MakeColor(224, 224, 224);
    EXPECT_EQ(caret.raster->GetPixel(0, 0), bar);
    EXPECT_EQ(caret.Update(499, nullptr), 0);
    EXPECT_EQ(caret.Update(1, nullptr), 1);
    EXPECT_EQ(caret.on, 0);
    EXPECT_EQ(caret.raster->GetPixel(0, 0), caret.raster->GetColorKey());
    EXPECT_EQ(caret.Update(500, nullptr), 1);
    EXPECT_EQ(caret.on, 1);
}

TEST_F(PanelTest, AMissingRasterFontLeavesTheTextUndrawn) {
    const FontStyle missing = {"nosuch", 0, 0, 0, 0, 0};
    TextPanel panel(missing, 0, 0, 0, 0, "%s", "text");
    EXPECT_EQ(panel.GetFont(), nullptr);
    EXPECT_EQ(panel.GetWidth(), 0);
    EXPECT_EQ(panel.text, "text");
    // Setting the font is followed by a Printf, which lays the text out again. The text itself was
    // kept while the font was missing, only its width was 0.
    panel.SetFont(&kFont);
    panel.Printf("%s", "text");
    EXPECT_EQ(panel.GetWidth(), TextWidth("text")) << "a later available font is taken";
}

TEST(PanelCount, ResetGivesZero) {
    gPanelCount = 3;
    ResetPanelCount();
    EXPECT_EQ(GetPanelCount(), 0);
}

} // namespace
