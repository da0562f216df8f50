/*
 * Checks the caption, text and icon of the error boxes and the order in which scripted answers are
 * used. Boxes are recorded as they are shown, so a test that counts them empties the record first
 * and reads them back from index 0.
 */
#include "platform/core/gameAssert.h"
#include "platform/shell/main.h"
#include "port/win32/messageBox.h"

#include <gtest/gtest.h>

#include <string>

using namespace port::win32;

TEST(ReportError, FormatsCaptionIconAndBoundsLongText) {
    ResetShownBoxes();
    ReportError(1, nullptr, "value %d", 42);
    std::string longText(5000, 'x');
    ReportError(0, "Internal error", "%s", longText.c_str());
    ASSERT_EQ(ShownBoxCount(), 2);
    ShownBox fatal = GetShownBox(0);
    EXPECT_EQ(fatal.caption, "Error");
    EXPECT_EQ(fatal.text, "value 42");
    EXPECT_EQ(fatal.type & 0xF0, MB_ICONSTOP);
    ShownBox warning = GetShownBox(1);
    EXPECT_EQ(warning.type & 0xF0, MB_ICONEXCLAMATION);
    // The 5000 characters come out as 1023: long text is cut, not refused.
    EXPECT_EQ(warning.text.size(), 1023u);
}

TEST(ReportError, AssertionShowsFileAndLineAndGoesOn) {
    ResetShownBoxes();
    GAME_ASSERT_AT(1 == 2, "RwDebug", 95);
    GAME_ASSERT(true);
    // One box for two assertions: the failed one returned to the caller, the true one showed
    // nothing.
    ASSERT_EQ(ShownBoxCount(), 1);
    EXPECT_EQ(GetShownBox(0).caption, "Internal error");
    EXPECT_EQ(GetShownBox(0).text, "Assertion failed: file RwDebug, line 95");
}

TEST(ReportError, FatalExitEndsWithMinusOne) {
    EXPECT_EXIT(FatalErrorExit("Os/Win32/devFile"), ::testing::ExitedWithCode(255),
                "Fatal error in file Os/Win32/devFile");
}

TEST(MessageBox, ScriptedAnswersThenDefaults) {
    ResetShownBoxes();
    SetScriptedAnswers("cancel, no, bogus");
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_RETRYCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNO), IDYES); // unknown word: default
    // "bogus" was used up by the call before, so the script is empty and the first button answers.
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
    SetScriptedAnswers("yes");
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OK), IDOK); // a button the box lacks
    SetScriptedAnswers(nullptr);
}
