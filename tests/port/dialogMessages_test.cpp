// What a modal dialog's loop tells beside its controls: WM_ENTERIDLE each time it runs out of
// work (to the dialog, and to the owner when the dialog leaves it), and the system commands of
// its close box and menu keys, whose default handling cancels on SC_CLOSE only.
#include "port/win32/dialog.h"

#include "port/win32/messageBox.h"
#include "port/win32/messages.h"
#include "port/win32/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace port::win32;

const DialogControlTemplate kControls[] = {
    {IDOK, kDialogButton, "OK", 10, 10, 60, 20, false, false},
    {IDCANCEL, kDialogButton, "Cancel", 80, 10, 60, 20, false, false},
};
const DialogTemplate kTemplate = {9911, "Idle", 200, 60, kControls, 2};

struct Heard {
    std::vector<LPARAM> ownerIdle; // lParam of each WM_ENTERIDLE the owner got
    std::vector<LPARAM> dialogIdle;
    std::vector<WPARAM> sysCommands;
    std::vector<int> commands;
    bool dialogTakesIdle = false;
    bool dialogTakesClose = false;
    int passes = 0;
    std::vector<WPARAM> toSend; // system commands sent on the third pass
};
Heard gHeard;

LRESULT OwnerProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) gHeard.ownerIdle.push_back(lParam);
    return 0;
}

INT_PTR Procedure(HDLG d, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ENTERIDLE:
        gHeard.dialogIdle.push_back(lParam);
        return gHeard.dialogTakesIdle ? 1 : 0;
    case WM_SYSCOMMAND:
        gHeard.sysCommands.push_back(wParam);
        return gHeard.dialogTakesClose && wParam == SC_CLOSE ? 1 : 0;
    case WM_COMMAND_DIALOG:
        gHeard.commands.push_back(int(wParam & 0xFFFF));
        if ((wParam & 0xFFFF) == IDCANCEL) EndDialog(d, 7);
        return 1;
    case WM_APP_DIALOG:
        return 1;
    default:
        return 0;
    }
}

// Counts the loop's passes: work comes in on the fifth (a posted message), system commands on
// the third; the dialog ends on the tenth.
void OnPass(HDLG d) {
    ++gHeard.passes;
    if (gHeard.passes == 3)
        for (WPARAM command : gHeard.toSend) SendDialogSysCommand(d, command, 0);
    if (gHeard.passes == 5) PostDialogMessage(d, WM_APP_DIALOG, 0, 0);
    if (gHeard.passes == 10) EndDialog(d, 1);
}

class DialogLoop : public ::testing::Test {
protected:
    void SetUp() override {
        gHeard = Heard{};
        SetDialogScript("");
        SetDialogIdleHook(OnPass);
        static bool registered = false;
        if (!registered) {
            WNDCLASSEX wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = OwnerProc;
            wc.lpszClassName = "Dialog Owner";
            ASSERT_NE(RegisterClassEx(&wc), 0);
            registered = true;
        }
        owner = CreateWindowEx(0, "Dialog Owner", "", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override {
        SetDialogIdleHook(nullptr);
        SetDialogScript(nullptr);
        DestroyWindow(owner);
    }
    INT_PTR Run() { return DialogBoxIndirectParam(&kTemplate, owner, Procedure, 0); }
    HWND owner = nullptr;
};

TEST_F(DialogLoop, IdleIsToldOnceEachTimeTheLoopRunsOutOfWork) {
    EXPECT_EQ(Run(), 1);
    // Idle from the start, busy with the posted message, idle again.
    ASSERT_EQ(gHeard.dialogIdle.size(), 2u);
    ASSERT_EQ(gHeard.ownerIdle.size(), 2u);
    for (LPARAM who : gHeard.ownerIdle) EXPECT_NE(who, 0);
    EXPECT_EQ(gHeard.ownerIdle, gHeard.dialogIdle);
    // A dialog that takes the notification keeps it from the owner.
    gHeard = Heard{};
    gHeard.dialogTakesIdle = true;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(gHeard.dialogIdle.size(), 2u);
    EXPECT_TRUE(gHeard.ownerIdle.empty());
}

TEST_F(DialogLoop, TheCloseCommandCancelsUnlessTheDialogTakesIt) {
    gHeard.toSend = {SC_KEYMENU, SC_CLOSE};
    EXPECT_EQ(Run(), 7);
    EXPECT_EQ(gHeard.sysCommands, (std::vector<WPARAM>{SC_KEYMENU, SC_CLOSE}));
    EXPECT_EQ(gHeard.commands, std::vector<int>{IDCANCEL});
    EXPECT_EQ(gHeard.passes, 3);
    gHeard = Heard{};
    gHeard.toSend = {SC_CLOSE};
    gHeard.dialogTakesClose = true;
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(gHeard.commands.empty());
}

} // namespace
