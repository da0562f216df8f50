/*
 * Checks three parts that work together when a player types a name: the info box that prints lines
 * at a moving cursor, the ring of typed key codes, and the text entry that takes codes from that
 * ring on Update. Codes go in through QueueTypedKey or, in the last test, through window messages,
 * and come out oldest first. The ring is global and a new entry empties it, so a test has to
 * create the entry before it queues keys. Expected positions are worked out from the fixture's
 * font, 5 pixels a character and 8 a line.
 */
#include "front/panels/infoBox.h"
#include "front/panels/textCaret.h"
#include "front/panels/textEntryPanel.h"
#include "panelFixture.h"
#include "platform/shell/main.h"
#include "port/win32/keys.h"
#include "port/win32/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::kCharWidth;
using testsupport::kLineHeight;
using testsupport::TextWidth;

using InfoBoxTest = testsupport::PanelTest;

// Copies the ring without taking anything from it. The oldest code sits at head, and the index
// wraps at kTypedKeyCount, so the result is oldest first even when the stored codes run past the
// array's end.
std::vector<int32_t> RingContents() {
    std::vector<int32_t> codes;
    for (int32_t i = 0; i < gTypedKeys.count; ++i)
        codes.push_back(gTypedKeys.codes[(gTypedKeys.head + i) % kTypedKeyCount]);
    return codes;
}

TEST_F(InfoBoxTest, LeftAlignedLinesMoveTheCursorByTheirHeight) {
    InfoBox box(nullptr, 0, 0, 300, 200, 0, 0, 1);
    ASSERT_EQ(box.ready, 1);
    // Both start at 30, so the check after the first newline tells a return to the line's start
    // from a return to 0.
    box.cursorX = box.lineStartX = 30;
    box.cursorY = 75;
    box.Printf("Goals Made\n");
    EXPECT_EQ(box.cursorX, 30);
    EXPECT_EQ(box.cursorY, 75 + kLineHeight);
    box.Printf("%d\n", 42);
    EXPECT_EQ(box.cursorY, 75 + 2 * kLineHeight);
    box.Printf("\n");
    EXPECT_EQ(box.cursorY, 75 + 3 * kLineHeight) << "an empty line is the font's line high";
    // Two characters of 5 pixels take the cursor from 30 to 40, still on the line at 75 + 24 = 99.
    box.Printf("A");
    box.Printf("B");
    EXPECT_EQ(box.cursorX, 30 + 2 * kCharWidth) << "pieces without a newline stand side by side";
    box.Printf("a\nb");
    EXPECT_EQ(box.cursorY, 75 + 3 * kLineHeight) << "only a final newline ends the line";
    EXPECT_EQ(box.text, "Goals Made\n42\n\nABa\nb");
}

TEST_F(InfoBoxTest, CentredAndRightAlignedTextsLeaveTheCursorXAlone) {
    InfoBox box(nullptr, 0, 0, 300, 100, 0, 1, 1);
    Pixmap* raster = box.raster;
    const uint32_t key = raster->GetColorKey();
    // 21 characters are 105 wide: drawn from 150 - 52 = 98.
    box.Printf("%s\n", std::string(21, 'M').c_str());
    EXPECT_EQ(box.cursorX, 0);
    EXPECT_EQ(box.cursorY, kLineHeight);
    // Any pixel that differs from the colour key counts as ink. The first glyph's columns are 98
    // to 102, so ink there and none in columns 0 to 97 pins the centred start exactly.
    bool inkLeftOfStart = false, inkAtStart = false;
    for (int y = 0; y < kLineHeight; ++y) {
        for (int x = 0; x < 98; ++x) inkLeftOfStart |= raster->GetPixel(x, y) != key;
        for (int x = 98; x < 98 + kCharWidth; ++x) inkAtStart |= raster->GetPixel(x, y) != key;
    }
    EXPECT_FALSE(inkLeftOfStart);
    EXPECT_TRUE(inkAtStart);
    box.SetAlign(2);
    EXPECT_EQ(box.offsetX, 0) << "an info box's alignment is its text's only";
    box.Printf("MM");
    EXPECT_EQ(box.cursorY, kLineHeight);
}

TEST_F(InfoBoxTest, LongTextsAreCutAndBoxesWithoutARasterIgnoreEverything) {
    InfoBox box(nullptr, 0, 0, 100, 40, 0, 0, 1);
    // Of 400 characters 99 count, so the cursor stands at 99 * 5 = 495. That is far beyond the 100
    // pixel box: the cut is by characters, not by the box's width.
    box.Printf("%s", std::string(400, 'x').c_str());
    EXPECT_EQ(box.cursorX, TextWidth(std::string(99, 'x')));

    Pixmap* broken = new Pixmap; // never valid
    InfoBox unready(broken, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(unready.ready, 0);
    unready.Printf("abc\n");
    EXPECT_EQ(unready.cursorY, 0);
    auto* child = new Panel(0, 0, 0, 0);
    unready.AddChild(child);
    EXPECT_EQ(unready.children, nullptr) << "the caller keeps the panel";
    delete child;
}

TEST_F(InfoBoxTest, ChildrenGoToTheCursorAndAreRemovedOnce) {
    InfoBox box(nullptr, 0, 0, 100, 40, 0, 0, 1);
    box.cursorX = 12;
    box.cursorY = 20;
    auto* first = new Panel(0, 0, 100, 0);
    auto* second = new Panel(0, 0, 0, 0);
    box.AddChild(first);
    box.AddChild(second);
    EXPECT_EQ(first->x, 12);
    EXPECT_EQ(first->y, 20);
    int32_t changed = 0;
    // Cleared first, so that the 1 checked below can only come from Update.
    box.boxRedraw = 0;
    EXPECT_EQ(box.Update(100, &changed), 0) << "children that expire are not the box";
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(box.boxRedraw, 1);
    // This panel was never added and lives on the stack, so the box must neither delete it nor
    // disturb its list.
    Panel stranger(0, 0, 0, 0);
    box.RemoveChild(&stranger);
    box.RemoveChild(first);
    ASSERT_NE(box.children, nullptr);
    EXPECT_EQ(box.children->panel, second);
    EXPECT_EQ(box.children->next, nullptr);
}

TEST(TypedKeys, TheRingKeepsTheLastFourOldestFirst) {
    ClearTypedKeys();
    // With room for four codes, the fifth pushes out the oldest, 1. The next take therefore gives
    // 2.
    for (int code : {1, 2, 3, 4, 5}) QueueTypedKey(code);
    EXPECT_EQ(RingContents(), (std::vector<int32_t>{2, 3, 4, 5}));
    int32_t code = 0;
    ASSERT_TRUE(TakeTypedKey(&code));
    EXPECT_EQ(code, 2);
    ClearTypedKeys();
    EXPECT_FALSE(TakeTypedKey(&code));
}

class TextEntryTest : public testsupport::PanelTest {
protected:
    // Queues the codes and lets the entry read them; the last Update's answer.
    int Type(TextEntryPanel* entry, const std::vector<int32_t>& codes) {
        int answer = 0;
        // Each code is read before the next is queued, so a list longer than the ring's four
        // places would lose none. A nonzero answer means the entry is finished, and the rest of
        // the list is then not queued.
        for (int32_t code : codes) {
            QueueTypedKey(code);
            answer = entry->Update(0, nullptr);
            if (answer) break;
        }
        return answer;
    }
};

TEST_F(TextEntryTest, EditingKeysInsertBeforeTheCursorAndTheCaretFollows) {
    // The 16 is the most characters the text holds and the 13 is the key code that finishes the
    // entry, as the tests below show.
    TextEntryPanel entry(nullptr, 0, 0, 200, kLineHeight, 16, 13, 0, 0, 0);
    ASSERT_NE(entry.caret, nullptr);
    // After a and b the index is 2, left makes it 1, and c goes in there: "acb" with the index at
    // 2, so the caret's x is 10.
    EXPECT_EQ(Type(&entry, {'a', 'b', kTypedLeft, 'c'}), 0);
    EXPECT_STREQ(entry.text, "acb");
    EXPECT_EQ(entry.cursorIndex, 2);
    EXPECT_EQ(entry.caret->x, 2 * kCharWidth) << "the caret stands under the b";
    EXPECT_EQ(entry.caret->y, kLineHeight - entry.caret->height);
    EXPECT_EQ(entry.caret->width, kCharWidth);

    // Code 8 takes the c before the cursor and moves back to index 1; the delete that follows
    // takes the b at the cursor and leaves the index alone.
    Type(&entry, {8});
    EXPECT_STREQ(entry.text, "ab");
    EXPECT_EQ(entry.cursorX, kCharWidth);
    Type(&entry, {kTypedDelete});
    EXPECT_STREQ(entry.text, "a");
    Type(&entry, {kTypedDelete, kTypedRight, kTypedRight});
    EXPECT_STREQ(entry.text, "a") << "delete at the end changes nothing";
    EXPECT_EQ(entry.cursorIndex, 1);
    Type(&entry, {kTypedLeft, kTypedLeft, 8});
    EXPECT_STREQ(entry.text, "a") << "backspace at the start changes nothing";
    EXPECT_EQ(entry.cursorX, 0);
    Type(&entry, {10, 0xC8, 127, 7});
    EXPECT_STREQ(entry.text, "a") << "line breaks, codes of 128 and up and controls are ignored";
    EXPECT_EQ(entry.cursorY, 0);
}

TEST_F(TextEntryTest, TheTextStopsAtItsLengthAndAtTheFieldWidth) {
    TextEntryPanel longField(nullptr, 0, 0, 200, kLineHeight, 16, 13, 0, 0, 0);
    for (int i = 0; i < 17; ++i) Type(&longField, {'x'});
    EXPECT_EQ(std::string(longField.text), std::string(16, 'x'));

    // The field is 32 pixels wide: six characters need 30 and a seventh would need 35. The length
    // limit of 16 is not reached, so the width alone stops the text.
    TextEntryPanel narrow(nullptr, 0, 0, 6 * kCharWidth + 2, kLineHeight, 16, 13, 0, 0, 0);
    for (int i = 0; i < 8; ++i) Type(&narrow, {'y'});
    EXPECT_EQ(std::string(narrow.text), std::string(6, 'y'));
}

TEST_F(TextEntryTest, TheFinishingKeyLeavesLaterCodesInTheRing) {
    TextEntryPanel entry(nullptr, 0, 0, 200, kLineHeight, 16, 13, 0, 0, 0);
    // Four codes just fill the ring, so none is lost before the single Update reads them up to the
    // 13.
    for (int code : {int('o'), int('k'), 13, int('z')}) QueueTypedKey(code);
    EXPECT_EQ(entry.Update(16, nullptr), 1);
    EXPECT_STREQ(entry.text, "ok");
    EXPECT_EQ(RingContents(), (std::vector<int32_t>{'z'}));
    TextEntryPanel next(nullptr, 0, 0, 200, kLineHeight, 16, 13, 0, 0, 0);
    EXPECT_TRUE(RingContents().empty()) << "a new entry empties the ring";
}

TEST_F(TextEntryTest, KeyEventsThroughTheWindowProcedureTypeAName) {
    using namespace port::win32;
    TextEntryPanel entry(nullptr, 0, 0, 200, kLineHeight, 16, 13, 0, 0, 0);
    // Arrows and delete come as WM_KEYDOWN because Windows makes no WM_CHAR for them; backspace
    // and return do arrive as characters 8 and 13.
    auto press = [&](UINT message, WPARAM key) {
        MainWindowProc(nullptr, message, key, 0);
        return entry.Update(16, nullptr);
    };
    // The text goes "Rlx", then "Rolx" with the cursor after the o, "Rox" after delete, "Ro" after
    // right and backspace, and "Roy".
    for (char c : std::string("Rlx")) press(WM_CHAR, WPARAM(c));
    press(WM_KEYDOWN, VK_LEFT);
    press(WM_KEYDOWN, VK_LEFT);
    press(WM_CHAR, 'o');
    press(WM_KEYDOWN, VK_DELETE);
    press(WM_KEYDOWN, VK_RIGHT);
    press(WM_CHAR, 8);
    press(WM_CHAR, 'y');
    EXPECT_STREQ(entry.text, "Roy");
    EXPECT_EQ(press(WM_CHAR, 13), 1);
}

} // namespace
