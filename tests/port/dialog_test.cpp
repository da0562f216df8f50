// The drawn dialog's mouse and keys: a combo box drops its list down and an entry is chosen
// from it, by click or by keys; a click elsewhere or Escape folds it up without a choice (and
// Escape then does not cancel the dialog); the list opens above a combo with no room below.
#include "port/win32/dialog.h"

#include "port/win32/messageBox.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace port::win32;

constexpr int kCombo = 10;
constexpr int kList = 11;
constexpr int kLowCombo = 12;

const DialogControlTemplate kControls[] = {
    {0, kDialogCaption, "Colour:", 10, 12, 60, 14, false, false},
    {kCombo, kDialogComboBox, "", 80, 10, 120, 16, false, false},
    {kList, kDialogListBox, "", 10, 40, 190, 60, false, false},
    {kLowCombo, kDialogComboBox, "", 80, 430, 120, 16, false, false},
    {IDOK, kDialogButton, "OK", 220, 10, 60, 20, false, false},
    {IDCANCEL, kDialogButton, "Cancel", 220, 40, 60, 20, false, false},
};
const DialogTemplate kTemplate = {9901, "Choices", 300,
                                  456,  kControls, int(sizeof kControls / sizeof kControls[0])};

// The commands the procedure got, as (control, notification).
std::vector<std::pair<int, int>> gCommands;
// Run once on the dialog's thread, on its first idle pass.
std::function<void(HDLG)> gDrive;

INT_PTR Procedure(HDLG d, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        for (int id : {kCombo, kLowCombo})
            for (const char* name : {"Red", "Green", "Blue"})
                SendDlgItemMessage(d, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        SendDlgItemMessage(d, kCombo, CB_SETCURSEL, 0, 0);
        for (const char* line : {"one", "two"})
            SendDlgItemMessage(d, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    } else if (message == WM_COMMAND_DIALOG) {
        const int id = int(wParam & 0xFFFF), code = int((wParam >> 16) & 0xFFFF);
        gCommands.emplace_back(id, code);
        if (id == IDOK || id == IDCANCEL) EndDialog(d, id == IDOK ? 1 : 0);
    }
    return 0;
}

void DriveOnce(HDLG d) {
    if (!gDrive) return;
    auto drive = std::move(gDrive);
    gDrive = nullptr;
    drive(d);
}

class DrawnDialog : public ::testing::Test {
protected:
    void SetUp() override {
        gCommands.clear();
        SetDialogScript("");
        SetDialogIdleHook(DriveOnce);
    }
    void TearDown() override {
        SetDialogIdleHook(nullptr);
        SetDialogScript(nullptr);
        gDrive = nullptr;
    }
    // Runs the dialog with the driver; its result.
    static INT_PTR Run(std::function<void(HDLG)> drive) {
        gDrive = std::move(drive);
        return DialogBoxIndirectParam(&kTemplate, nullptr, Procedure, 0);
    }
};

// The centre of a control, and of the n-th row of the list dropped below (or above) it.
void Centre(HDLG d, int id, int* x, int* y) {
    int w = 0, h = 0;
    ASSERT_TRUE(GetDlgItemPlace(d, id, x, y, &w, &h));
    *x += w / 2;
    *y += h / 2;
}

DialogInput Click(int x, int y) {
    DialogInput in;
    in.kind = DialogInput::kClick;
    in.x = x;
    in.y = y;
    return in;
}

DialogInput Key(DialogKey key) {
    DialogInput in;
    in.kind = DialogInput::kKey;
    in.key = key;
    return in;
}

int Selection(HDLG d, int id) {
    return int(SendDlgItemMessage(d, id, CB_GETCURSEL, 0, 0));
}

TEST_F(DrawnDialog, AClickDropsTheComboListAndAClickOnAnEntryChoosesIt) {
    const INT_PTR result = Run([](HDLG d) {
        int x = 0, y = 0, top = 0, h = 0;
        Centre(d, kCombo, &x, &y);
        ASSERT_TRUE(GetDlgItemPlace(d, kCombo, nullptr, &top, nullptr, &h));
        DeliverDialogInput(d, Click(x, y));
        EXPECT_EQ(GetDroppedCombo(d), kCombo);
        EXPECT_EQ(Selection(d, kCombo), 0) << "dropping chooses nothing";
        // The third entry: rows of 14 pixels below the combo, after a 2-pixel border.
        DeliverDialogInput(d, Click(x, top + h + 2 + 2 * 14 + 7));
        EXPECT_EQ(GetDroppedCombo(d), 0);
        EXPECT_EQ(Selection(d, kCombo), 2);
        // Dropped again, a click on the list below only folds it up: nothing else happens.
        DeliverDialogInput(d, Click(x, y));
        int lx = 0, ly = 0;
        Centre(d, kList, &lx, &ly);
        DeliverDialogInput(d, Click(lx, ly + 20));
        EXPECT_EQ(GetDroppedCombo(d), 0);
        EXPECT_EQ(Selection(d, kCombo), 2);
        EXPECT_EQ(SendDlgItemMessage(d, kList, LB_GETCURSEL, 0, 0), -1);
        EndDialog(d, 7);
    });
    EXPECT_EQ(result, 7);
    // One selection change, for the one choice.
    EXPECT_EQ(gCommands, (std::vector<std::pair<int, int>>{{kCombo, CBN_SELCHANGE}}));
}

TEST_F(DrawnDialog, KeysOpenMoveAndChooseAndEscapeFoldsTheListBeforeItCancels) {
    const INT_PTR result = Run([](HDLG d) {
        SetDlgItemFocus(d, kCombo);
        DeliverDialogInput(d, Key(kDialogKeyOpen));
        EXPECT_EQ(GetDroppedCombo(d), kCombo);
        // The highlight moves (no further than the last entry); only Enter chooses.
        for (int i = 0; i < 4; ++i) DeliverDialogInput(d, Key(kDialogKeyDown));
        EXPECT_EQ(Selection(d, kCombo), 0);
        DeliverDialogInput(d, Key(kDialogKeyUp));
        DeliverDialogInput(d, Key(kDialogKeyEnter));
        EXPECT_EQ(GetDroppedCombo(d), 0);
        EXPECT_EQ(Selection(d, kCombo), 1);
        // Escape with the list dropped folds it up and leaves the choice and the dialog.
        DeliverDialogInput(d, Key(kDialogKeyOpen));
        DeliverDialogInput(d, Key(kDialogKeyDown));
        DeliverDialogInput(d, Key(kDialogKeyEscape));
        EXPECT_EQ(GetDroppedCombo(d), 0);
        EXPECT_EQ(Selection(d, kCombo), 1);
        // With nothing dropped, Escape cancels.
        DeliverDialogInput(d, Key(kDialogKeyEscape));
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gCommands,
              (std::vector<std::pair<int, int>>{{kCombo, CBN_SELCHANGE}, {IDCANCEL, BN_CLICKED}}));
}

TEST_F(DrawnDialog, AListWithoutRoomBelowOpensAboveItsCombo) {
    Run([](HDLG d) {
        int x = 0, top = 0, y = 0;
        Centre(d, kLowCombo, &x, &y);
        ASSERT_TRUE(GetDlgItemPlace(d, kLowCombo, nullptr, &top, nullptr, nullptr));
        DeliverDialogInput(d, Click(x, y));
        ASSERT_EQ(GetDroppedCombo(d), kLowCombo);
        // Three rows end right above the combo: the first row starts 44 pixels above it.
        DeliverDialogInput(d, Click(x, top - 3 * 14 - 4 + 2 + 7));
        EXPECT_EQ(Selection(d, kLowCombo), 0);
        EXPECT_EQ(GetDroppedCombo(d), 0);
        EndDialog(d, 1);
    });
    EXPECT_EQ(gCommands, (std::vector<std::pair<int, int>>{{kLowCombo, CBN_SELCHANGE}}));
}

TEST_F(DrawnDialog, TheDroppedListIsDrawnOverTheControlsBelow) {
    port::image::RgbImage picture;
    Run([&](HDLG d) {
        int x = 0, y = 0;
        Centre(d, kCombo, &x, &y);
        DeliverDialogInput(d, Click(x, y));
        DeliverDialogInput(d, Key(kDialogKeyDown));
        picture.width = 640;
        picture.height = 480;
        PaintDialogPicture(d, &picture.rgb);
        EndDialog(d, 1);
    });
    ASSERT_EQ(picture.rgb.size(), std::size_t(640 * 480 * 3));
    EXPECT_TRUE(testsupport::MatchesGolden(picture, "dialog_dropped_combo.png"));
}

} // namespace
