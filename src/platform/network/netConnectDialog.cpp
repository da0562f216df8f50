// The connection dialog: the player's name, the network service provider, the list of the
// sessions found, and hosting or joining one.
#include "platform/network/netLobby.h"

#include "platform/network/netDialogs.h"

#include "platform/core/settings.h"
#include "platform/matchServices.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"
#include "port/win32/messageBox.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace port::win32;
using namespace netDialog;

namespace {

#define CONTROL(id, kind, text, x, y, w, h, disabled, hidden)                                      \
    { id, kind, text, x, y, w, h, disabled, hidden }

// Host, Join and Refresh start disabled, since they need a DirectPlay object; ProviderChosen and
// Refresh enable them later. Controls with id 0 are not addressed by the code below.
const DialogControlTemplate kConnectControls[] = {
    CONTROL(0, kDialogGroup, "Describe Yourself", 10, 10, 300, 50, false, false),
    CONTROL(0, kDialogCaption, "Your Vesker Name:", 20, 26, 120, 14, false, false),
    CONTROL(kIdPlayerName, kDialogEdit, "", 150, 24, 120, 16, false, false),
    CONTROL(0, kDialogCaption, "Choose a Network Service Provider:", 10, 70, 300, 14, false, false),
    CONTROL(kIdProviders, kDialogListBox, "", 10, 86, 300, 60, false, false),
    CONTROL(0, kDialogCaption, "Available Games:", 10, 156, 300, 14, false, false),
    CONTROL(kIdSessions, kDialogListBox, "", 10, 172, 300, 80, false, false),
    CONTROL(kIdHost, kDialogButton, "Host", 320, 172, 90, 20, true, false),
    CONTROL(kIdJoin, kDialogButton, "Join", 320, 198, 90, 20, true, false),
    CONTROL(kIdCancel, kDialogButton, "Cancel", 320, 224, 90, 20, false, false),
    CONTROL(kIdRefresh, kDialogButton, "Refresh Available Games", 10, 258, 300, 20, true, false),
    CONTROL(0, kDialogCaption, "Status:", 10, 286, 300, 14, false, false),
    CONTROL(kIdStatus, kDialogListBox, "", 10, 302, 400, 60, false, false),
};
const DialogTemplate kConnectTemplate = {
    kNetConnectDialog, "Multiplayer Network",           420, 370,
    kConnectControls,  int(std::size(kConnectControls))};

#undef CONTROL

// Provider ids copied out of the enumeration callback.
std::vector<GUID> gProviders;
// Runs parallel to gProviders: one index serves both, so they are filled and cleared together.
std::vector<std::string> gProviderNames;
// Index into both lists, taken from the chosen row's item data; -1 until a provider is chosen.
int gProviderIndex = -1;

// Appends the line and selects it: after a third line the count is 3 and row 2 is selected.
void Status(HDLG d, const char* text) {
    AddString(d, kIdStatus, text, 0, false);
    Send(d, kIdStatus, LB_SETCURSEL, WPARAM(Send(d, kIdStatus, LB_GETCOUNT) - 1));
}

// Goes by the first five letters of the provider's name. The range test makes -1, no choice yet,
// count as not a modem.
bool IsModem(int provider) {
    return provider >= 0 && provider < int(gProviderNames.size()) &&
           gProviderNames[std::size_t(provider)].compare(0, 5, "Modem") == 0;
}

// Stores the provider before adding its row, so that size() - 1 is its index: the first row
// carries 0, the second 1. The item data, not the row's position, leads back to the provider.
// Returning 1 asks for the next one.
BOOL AddProviderToList(GUID* provider, const char* name, DWORD, DWORD, void* context) {
    auto d = static_cast<HDLG>(context);
    gProviders.push_back(*provider);
    gProviderNames.emplace_back(name ? name : "");
    AddString(d, kIdProviders, name ? name : "", LPARAM(gProviders.size() - 1), false);
    Send(d, kIdProviders, LB_SETCURSEL, 0);
    SetDlgItemFocus(d, kIdProviders);
    return 1;
}

BOOL AddSessionToList(port::dplay::DPSESSIONDESC* session, void* context, DWORD*, DWORD flags) {
    // The timeout call marks the end of the search and brings no session; returning 0 stops the
    // enumeration instead of waiting again.
    if (flags & port::dplay::DPESC_TIMEDOUT) return 0;
    auto d = static_cast<HDLG>(context);
    if (!session) return 0;
    char name[port::dplay::kSessionNameLength + 1] = {};
    NetCopyName(name, session->szSessionName, port::dplay::kSessionNameLength,
                port::dplay::kSessionNameLength);
    // The session number is kept as item data because JoinPressed needs it, not the name, to join.
    AddString(d, kIdSessions, name, LPARAM(session->dwSession), false);
    Send(d, kIdSessions, LB_SETCURSEL, 0);
    return 1;
}

// The caller's buffer must hold 13 bytes: 12 characters, the limit set on the field when the
// dialog opens, and the terminator.
void ReadName(HDLG d, char* name) {
    GetDlgItemText(d, kIdPlayerName, name, 13);
}

void Refresh(HDLG d) {
    if (!gDirectPlay) return;
    // The list is about to be emptied, so Join stays off until a session is selected again.
    EnableDlgItem(d, kIdJoin, 0);
    Status(d, "Searching for available Tarnwick games...");
    Send(d, kIdSessions, LB_RESETCONTENT);
    port::dplay::DPSESSIONDESC desc{};
    desc.dwSize = sizeof desc;
    desc.guidSession = kNetApplicationGuid;
    {
        Lock hold(gNetLock);
        if (gDirectPlay)
            gDirectPlay->EnumSessions(&desc, 5000, AddSessionToList, d,
                                      port::dplay::DPENUMSESSIONS_AVAILABLE);
    }
    EnableDlgItem(d, kIdHost, 1);
    EnableDlgItem(d, kIdRefresh, 1);
    EnableDlgItem(d, kIdCancel, 1);
    EnableDlgItem(d, kIdProviders, 1);
    SetDlgItemFocus(d, kIdSessions);
    // AddSessionToList selects a row for each session it adds, so a selection here means that at
    // least one was found.
    if (Send(d, kIdSessions, LB_GETCURSEL) >= 0) EnableDlgItem(d, kIdJoin, 1);
    Status(d, "Please JOIN an available game, or HOST a new one");
}

void ProviderChosen(HDLG d) {
    NetReleaseDirectPlay();
    char name[13];
    ReadName(d, name);
    if (!name[0]) {
        MessageBox(gMainWindow, "Must enter your player name!", "", MB_ICONSTOP);
        return;
    }
    std::snprintf(gMultiplayerName, kMultiplayerNameSize, "%s", name);
    NetSetLocalName(name);
    SavePlayerSettings();
    const LRESULT at = Send(d, kIdProviders, LB_GETCURSEL);
    const LRESULT index = at >= 0 ? Send(d, kIdProviders, LB_GETITEMDATA, WPARAM(at)) : -1;
    if (index < 0 || index >= LRESULT(gProviders.size())) return;
    gProviderIndex = int(index);
    port::dplay::IDirectPlay* object = nullptr;
    if (port::dplay::CreateDirectPlayObject(&gProviders[std::size_t(index)], &object, nullptr) !=
            port::dplay::DP_OK ||
        !object) {
        Status(d, "Could not create DirectPlay object.");
        return;
    }
    {
        // The object is made in a local variable and published under the lock, so holders of
        // gNetLock see either the old pointer or the finished object.
        Lock hold(gNetLock);
        gDirectPlay = object;
    }
    EnableDlgItem(d, kIdProviders, 0);
    // A modem is not searched at once: Join is enabled without a session found, and JoinPressed
    // runs the search when it is pressed. Other providers search immediately, with the buttons off
    // until Refresh turns them back on.
    if (!IsModem(gProviderIndex)) {
        EnableDlgItem(d, kIdHost, 0);
        EnableDlgItem(d, kIdRefresh, 0);
        EnableDlgItem(d, kIdCancel, 0);
        Refresh(d);
    } else {
        EnableDlgItem(d, kIdHost, 1);
        EnableDlgItem(d, kIdJoin, 1);
        EnableDlgItem(d, kIdCancel, 1);
    }
}

// The name field becomes the local and formal names; the session's name follows.
std::string TakeNames(HDLG d) {
    char name[13];
    ReadName(d, name);
    // An empty field leaves the stored names as they were and only yields a default session name.
    if (!name[0]) return "Tarnwick Game";
    NetSetLocalName(name);
    std::snprintf(gLocalFormalName, sizeof gLocalFormalName, "%-.*s", 30, name);
    return std::string(gLocalPlayerName) + "'s Game";
}

void HostPressed(HDLG d) {
    if (gProviderIndex < 0 || !gDirectPlay) return;
    const std::string session = TakeNames(d);
    Status(d, "Creating new game...");
    if (!NetHostSession(session.c_str(), kMaxNetPlayers)) {
        EndDialog(d, 0);
        return;
    }
    // Set only once the session exists; while it is 0 the host's join-request handler refuses new
    // joiners.
    gNetAcceptingPlayers = 1;
    EndDialog(d, 1);
}

void JoinPressed(HDLG d) {
    // For a modem the search was put off until now. Refresh leaves Join disabled when it finds
    // nothing, so it is enabled again to let the player retry.
    if (IsModem(gProviderIndex) && Send(d, kIdSessions, LB_GETCURSEL) < 0) {
        Refresh(d);
        EnableDlgItem(d, kIdJoin, 1);
    }
    const LRESULT at = Send(d, kIdSessions, LB_GETCURSEL);
    if (at < 0) {
        Status(d, "No game available to join...");
        return;
    }
    const auto number = uint32_t(Send(d, kIdSessions, LB_GETITEMDATA, WPARAM(at)));
    TakeNames(d);
    Status(d, "Joining game...");
    int refused = 0;
    if (NetJoinSession(number, &refused)) {
        EndDialog(d, 1);
        return;
    }
    MessageBox(nullptr, NetJoinFailureText(refused), "Network", MB_ICONSTOP);
    EndDialog(d, 0);
}

} // namespace

INT_PTR NetConnectDialogProc(HDLG d, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND) return DialogSysCommand(wParam, lParam);
    if (message == WM_ENTERIDLE) {
        OnEnterIdle(gMainWindow, nullptr);
        return 1;
    }
    if (message == WM_INITDIALOG) {
        SetDlgItemText(d, kIdPlayerName, gLocalPlayerName);
        Send(d, kIdPlayerName, EM_LIMITTEXT, 12);
        Send(d, kIdPlayerName, EM_SETSEL, 0, -1);
        if (!HasDlgItem(d, kIdProviders) || !HasDlgItem(d, kIdSessions) ||
            !HasDlgItem(d, kIdStatus)) {
            EndDialog(d, 0);
            return 1;
        }
        // The lists outlive the dialog, so a second opening would otherwise add its providers to
        // those of the first.
        gProviders.clear();
        gProviderNames.clear();
        port::dplay::EnumerateDirectPlayProviders(AddProviderToList, d);
        // AddProviderToList selected row 0 for each provider; clearing that leaves the choice to
        // the player and matches gProviderIndex at -1.
        Send(d, kIdProviders, LB_SETCURSEL, WPARAM(-1));
        Send(d, kIdSessions, LB_SETCURSEL, WPARAM(-1));
        gProviderIndex = -1;
        gNetAcceptingPlayers = 0;
        Status(d, "Please select a Vesker name, and then a Network Service Provider");
        SetDlgItemFocus(d, kIdPlayerName);
        return 1;
    }
    if (message != WM_COMMAND_DIALOG) return 0;
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    switch (id) {
    case kIdProviders:
        if (code == LBN_SELCHANGE) ProviderChosen(d);
        return 1;
    case kIdSessions:
        if (code == LBN_SELCHANGE && gDirectPlay) EnableDlgItem(d, kIdJoin, 1);
        return 1;
    case kIdRefresh:
        Refresh(d);
        return 1;
    case kIdHost:
        HostPressed(d);
        return 1;
    case kIdJoin:
        JoinPressed(d);
        return 1;
    case kIdCancel:
        NetReleaseDirectPlay();
        EndDialog(d, 0);
        return 1;
    default:
        return 0;
    }
}

// Returns the value given to EndDialog: 1 after hosting or joining, 0 after a cancel or a failure.
int netDialog::RunConnectDialog() {
    return int(DialogBoxIndirectParam(&kConnectTemplate, gMainWindow, NetConnectDialogProc, 0));
}
