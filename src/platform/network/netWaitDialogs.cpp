// The waits of network play: the wait for every player to be ready (ended by the start, a
// cancel, or the host's leaving, of which the player is told once) and the synchronising
// dialog of the lockstep.
#include "platform/network/netLobby.h"

#include "platform/network/netDialogs.h"

#include "platform/display/displayDevice.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"

#include <array>
#include <cstdio>
#include <utility>

using namespace port::win32;
using namespace netDialog;

namespace {

constexpr UINT_PTR kReadyTimer = 1;
constexpr UINT_PTR kSyncTimer = 2;
constexpr UINT_PTR kHostWatchTimer = 3;
constexpr UINT kHostWatchMs = 250;

// Both waits show the same dialog, a caption over a Cancel button, under their own ids.
constexpr std::array<DialogControlTemplate, 2> SynchControls(int captionId) {
    return {{{captionId, kDialogCaption, "Synchronizing with all Veskers...", 10, 10, 260, 14,
              false, false},
             {kIdCancel, kDialogButton, "Cancel", 100, 34, 80, 20, false, false}}};
}
constexpr DialogTemplate SynchTemplate(int resource,
                                       const std::array<DialogControlTemplate, 2>& controls) {
    return {resource, "Multiplayer Synch", 280, 64, controls.data(), int(controls.size())};
}
constexpr auto kReadyControls = SynchControls(kIdSyncCaption129);
constexpr auto kSyncControls = SynchControls(kIdSyncCaption130);
const DialogTemplate kReadyTemplate = SynchTemplate(kNetReadyDialog, kReadyControls);
const DialogTemplate kSyncTemplate = SynchTemplate(kNetSyncDialog, kSyncControls);

// Set when the host has gone while no lobby was open; the ready wait ends on it.
bool gHostGone = false;
// The player has been told that the host has gone (once per session).
bool gHostGoneTold = false;
// The wait-for-ready dialog is open.
bool gReadyWaitOpen = false;

} // namespace

void NetQueueHostGone() {
    Lock hold(gNetLock);
    if (!std::exchange(gHostGoneTold, true))
        NetQueueBox("Network", "The Host has left...the game cannot be played.");
    if (gLobbyDialog)
        QueueLobbyCancel();
    else
        gHostGone = true;
}

void NetForgetHostGone() {
    Lock hold(gNetLock);
    gHostGone = false;
    gHostGoneTold = false;
}

int NetReadyWaitOpen() {
    Lock hold(gNetLock);
    return gReadyWaitOpen ? 1 : 0;
}

namespace {

// Ends the wait-for-ready dialog with its result.
void EndReadyWait(HDLG d, int result) {
    KillDialogTimer(d, kReadyTimer);
    KillDialogTimer(d, kHostWatchTimer);
    {
        Lock hold(gNetLock);
        gReadyWaitOpen = false;
    }
    EndDialog(d, result);
}

} // namespace

INT_PTR NetReadyDialogProc(HDLG d, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        return DialogSysCommand(wParam, lParam);
    case WM_INITDIALOG: {
        Lock hold(gNetLock);
        gReadyWaitOpen = true;
        // A host the session lost stays in its slot until a match frame: it is gone all the
        // same.
        if (gLocalPlayerIndex == 0 || (gNetSlots[0].present && !gNetSlots[0].gone)) {
            gHostGone = false;
            NetSendMessage(0, kNetReady, nullptr);
        } else {
            NetQueueHostGone(); // gone before the wait began: told once, then the wait ends
        }
        if (gLocalPlayerIndex >= 0) gNetSlots[gLocalPlayerIndex].ready = 1;
        SetDialogTimer(d, kReadyTimer, 2000);
        // The host's leaving ends the wait within a fraction of a second.
        SetDialogTimer(d, kHostWatchTimer, kHostWatchMs);
        return 1;
    }
    case WM_TIMER_DIALOG: {
        if (wParam == kReadyTimer) NetApplyAllReady();
        bool hostGone;
        {
            Lock hold(gNetLock);
            hostGone = std::exchange(gHostGone, false);
        }
        if (hostGone) {
            // The box comes once the dialog is gone, so that nothing covers it.
            EndReadyWait(d, 0);
            return 1;
        }
        if (wParam == kReadyTimer) NetShowPendingBoxes();
        if (gStartEvent.Take()) EndReadyWait(d, 1);
        return 1;
    }
    case WM_COMMAND_DIALOG:
        if (LOWORD(wParam) == kIdCancel) EndReadyWait(d, 0);
        return 1;
    default:
        return 0;
    }
}

INT_PTR NetSyncDialogProc(HDLG d, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        return DialogSysCommand(wParam, lParam);
    case WM_INITDIALOG:
        SetDialogTimer(d, kSyncTimer, 1000);
        return 1;
    case WM_TIMER_DIALOG: {
        const int missing = NetRequestMissingFrame();
        // Without its host the frame never completes: the lockstep ends the match and says so.
        if (missing < 0 || gNetMatchOver || NetHostLost()) {
            KillDialogTimer(d, kSyncTimer);
            EndDialog(d, 1);
            return 1;
        }
        char caption[64];
        {
            Lock hold(gNetLock);
            std::snprintf(caption, sizeof caption, "Synchronizing with %s...",
                          gNetSlots[missing].name);
        }
        SetDlgItemText(d, kIdSyncCaption130, caption);
        return 1;
    }
    case WM_COMMAND_DIALOG:
        if (LOWORD(wParam) == kIdCancel) {
            KillDialogTimer(d, kSyncTimer);
            EndDialog(d, 0);
        }
        return 1;
    default:
        return 0;
    }
}

int netDialog::RunReadyDialog() {
    const int result =
        int(DialogBoxIndirectParam(&kReadyTemplate, gMainWindow, NetReadyDialogProc, 0));
    Lock hold(gNetLock);
    gReadyWaitOpen = false; // however the dialog ended
    return result;
}

int netDialog::RunSyncDialog() {
    return int(DialogBoxIndirectParam(&kSyncTemplate, gMainWindow, NetSyncDialogProc, 0));
}

int NetWaitForPlayersReady() {
    bool any = false;
    {
        Lock hold(gNetLock);
        for (const NetPlayerSlot& s : gNetSlots) any |= s.present != 0;
    }
    if (!any) return 1;
    if (gDisplay) gDisplay->ShowCursor();
    const int result = NetRunDialog(kNetReadyDialog);
    if (gDisplay) gDisplay->HideCursor();
    NetShowPendingBoxes();
    return result == 1 ? 1 : 0;
}
