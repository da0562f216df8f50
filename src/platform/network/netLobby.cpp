#include "platform/network/netLobby.h"

#include "platform/core/devFile.h"
#include "platform/core/filePtr.h"
#include "platform/core/settings.h"
#include "platform/display/displayDevice.h"
#include "platform/matchServices.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"
#include "port/win32/messageBox.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace port::win32;

HDLG gLobbyDialog = nullptr;

const NetLobbyMode kNetLobbyModes[6] = {
    {"Rocket War", 2, 0, 0},      {"Rocket Ball", 0, 0, 0},      {"Rocket Racing", 1, 0, 1},
    {"Team Rocket War", 2, 1, 0}, {"Team Rocket Ball", 0, 1, 0}, {"Team Rocket Racing", 1, 1, 1},
};
const char* const kNetLogoNames[kNetLogoCount] = {"8-Ball", "Skull", "Rocket", "Hearts",
                                                  "Dice",   "Ace",   "Flame",  "Bomb"};
const int16_t kNetLogoRiderTypes[kNetLogoCount] = {0, 1, 3, 5, 7, 2, 6, 4};
const char* const kNetCycleNames[kNetLogoCount] = {"Comet",  "Viper",   "Hornet", "Raptor",
                                                   "Falcon", "Stinger", "Bullet", "Phantom"};
const int16_t kNetCycleTypes[kNetLogoCount] = {0, 1, 2, 3, 5, 6, 8, 9};

namespace {

constexpr UINT_PTR kWorkTimer = 77;
constexpr UINT kWorkTimerMs = 50;
constexpr UINT_PTR kReadyTimer = 1;
constexpr UINT_PTR kSyncTimer = 2;
constexpr UINT_PTR kHostWatchTimer = 3;
constexpr UINT kHostWatchMs = 250;
constexpr int kLevelLineLength = 99;
constexpr int kPingLimit = 10;
constexpr const char* kLevelError = "Error in finding Multiplayer levels";

#define CONTROL(id, kind, text, x, y, w, h, disabled, hidden)                                      \
    { id, kind, text, x, y, w, h, disabled, hidden }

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

const DialogControlTemplate kLobbyControls[] = {
    CONTROL(0, kDialogGroup, "Host Settings", 10, 10, 300, 90, false, false),
    CONTROL(0, kDialogCaption, "Game:", 20, 26, 50, 14, false, false),
    CONTROL(kIdMode, kDialogComboBox, "", 80, 24, 200, 16, true, false),
    CONTROL(0, kDialogCaption, "Level:", 20, 46, 50, 14, false, false),
    CONTROL(kIdLevel, kDialogComboBox, "", 80, 44, 200, 16, true, false),
    CONTROL(kIdValueCaption, kDialogCaption, "Time:", 20, 66, 50, 14, false, false),
    CONTROL(kIdValue, kDialogEdit, "", 80, 64, 30, 16, true, false),
    CONTROL(0, kDialogGroup, "Vesker Settings", 320, 10, 300, 90, false, false),
    CONTROL(0, kDialogCaption, "Logo:", 330, 26, 50, 14, false, false),
    CONTROL(kIdLogo, kDialogComboBox, "", 390, 24, 200, 16, false, false),
    CONTROL(0, kDialogCaption, "Rocket:", 330, 46, 50, 14, false, false),
    CONTROL(kIdCycle, kDialogComboBox, "", 390, 44, 200, 16, false, false),
    CONTROL(kIdTeamGroup, kDialogGroup, "Team Play", 10, 106, 610, 120, false, false),
    CONTROL(kIdHomeCaption, kDialogCaption, "Home Team (RED Goal):", 20, 122, 290, 14, false,
            false),
    CONTROL(kIdAwayCaption, kDialogCaption, "Away Team (YELLOW Goal):", 320, 122, 290, 14, false,
            false),
    CONTROL(kIdHomeList, kDialogListBox, "", 20, 138, 290, 60, false, false),
    CONTROL(kIdAwayList, kDialogListBox, "", 320, 138, 290, 60, false, false),
    CONTROL(kIdJoinHome, kDialogButton, "Join Home Team", 20, 202, 140, 20, false, false),
    CONTROL(kIdJoinAway, kDialogButton, "Join Away Team", 320, 202, 140, 20, false, false),
    CONTROL(0, kDialogGroup, "Chat Box", 10, 232, 610, 180, false, false),
    CONTROL(kIdChatList, kDialogOwnerDrawList, "", 20, 248, 590, 130, false, false),
    CONTROL(0, kDialogCaption, "Send:", 20, 386, 40, 14, false, false),
    CONTROL(kIdChatLine, kDialogEdit, "", 70, 384, 540, 16, false, false),
    CONTROL(kIdSendChat, kDialogDefaultButton, "", 0, 0, 0, 0, false, true),
    CONTROL(kIdReady, kDialogButton, "Ready!", 420, 420, 90, 24, false, false),
    CONTROL(kIdCancel, kDialogButton, "Cancel", 520, 420, 90, 24, false, false),
    CONTROL(kIdCancelWait, kDialogButton, "Cancel Wait!", 420, 420, 190, 24, false, true),
};
const DialogTemplate kLobbyTemplate = {kNetLobbyDialog, "Multiplayer Setup",           630, 450,
                                       kLobbyControls,  int(std::size(kLobbyControls))};

const DialogControlTemplate kReadyControls[] = {
    CONTROL(kIdSyncCaption129, kDialogCaption, "Synchronizing with all Veskers...", 10, 10, 260, 14,
            false, false),
    CONTROL(kIdCancel, kDialogButton, "Cancel", 100, 34, 80, 20, false, false),
};
const DialogTemplate kReadyTemplate = {kNetReadyDialog, "Multiplayer Synch",           280, 64,
                                       kReadyControls,  int(std::size(kReadyControls))};
const DialogControlTemplate kSyncControls[] = {
    CONTROL(kIdSyncCaption130, kDialogCaption, "Synchronizing with all Veskers...", 10, 10, 260, 14,
            false, false),
    CONTROL(kIdCancel, kDialogButton, "Cancel", 100, 34, 80, 20, false, false),
};
const DialogTemplate kSyncTemplate = {kNetSyncDialog, "Multiplayer Synch",          280, 64,
                                      kSyncControls,  int(std::size(kSyncControls))};

#undef CONTROL

// Lobby work queued by the receive thread (under gNetLock).
struct LobbyWork {
    std::vector<std::pair<std::string, uint32_t>> lines;
    bool refresh = false;
    bool settings = false;
    bool close = false;
    bool cancel = false;
};
// Set when the host has gone while no lobby was open; the ready wait ends on it.
bool gHostGone = false;
// The player has been told that the host has gone (once per session).
bool gHostGoneTold = false;
// The wait-for-ready dialog is open.
bool gReadyWaitOpen = false;
LobbyWork gWork;

// Provider ids copied out of the enumeration callback.
std::vector<GUID> gProviders;
std::vector<std::string> gProviderNames;
int gProviderIndex = -1;

using Lock = std::unique_lock<std::recursive_mutex>;

LRESULT Send(HDLG d, int id, UINT message, WPARAM w = 0, LPARAM l = 0) {
    return SendDlgItemMessage(d, id, message, w, l);
}

void AddString(HDLG d, int id, const char* text, LPARAM data, bool combo) {
    const LRESULT at = Send(d, id, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, LPARAM(text));
    if (at >= 0) Send(d, id, combo ? CB_SETITEMDATA : LB_SETITEMDATA, WPARAM(at), data);
}

void Status(HDLG d, const char* text) {
    AddString(d, kIdStatus, text, 0, false);
    Send(d, kIdStatus, LB_SETCURSEL, WPARAM(Send(d, kIdStatus, LB_GETCOUNT) - 1));
}

void ChatLine(HDLG d, const char* text, uint32_t colour) {
    AddString(d, kIdChatList, text, LPARAM(colour), false);
    Send(d, kIdChatList, LB_SETCURSEL, WPARAM(Send(d, kIdChatList, LB_GETCOUNT) - 1));
}

bool IsModem(int provider) {
    return provider >= 0 && provider < int(gProviderNames.size()) &&
           gProviderNames[std::size_t(provider)].compare(0, 5, "Modem") == 0;
}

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
    if (flags & port::dplay::DPESC_TIMEDOUT) return 0;
    auto d = static_cast<HDLG>(context);
    if (!session) return 0;
    char name[port::dplay::kSessionNameLength + 1] = {};
    NetCopyName(name, session->szSessionName, port::dplay::kSessionNameLength,
                port::dplay::kSessionNameLength);
    AddString(d, kIdSessions, name, LPARAM(session->dwSession), false);
    Send(d, kIdSessions, LB_SETCURSEL, 0);
    return 1;
}

void ReadName(HDLG d, char* name) {
    GetDlgItemText(d, kIdPlayerName, name, 13);
}

void Refresh(HDLG d) {
    if (!gDirectPlay) return;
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
        Lock hold(gNetLock);
        gDirectPlay = object;
    }
    EnableDlgItem(d, kIdProviders, 0);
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
    gNetAcceptingPlayers = 1;
    EndDialog(d, 1);
}

void JoinPressed(HDLG d) {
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

int ReadValue(HDLG d) {
    char text[8];
    GetDlgItemText(d, kIdValue, text, sizeof text);
    return std::atoi(text);
}

void ShowValue(HDLG d, int32_t mode, const char* format) {
    char text[8];
    std::snprintf(text, sizeof text, format,
                  int(kNetLobbyModes[mode].laps ? gNetLaps : gNetTimeLimit));
    SetDlgItemText(d, kIdValue, text);
}

int32_t SelectedData(HDLG d, int id, int32_t fallback) {
    const LRESULT at = Send(d, id, CB_GETCURSEL);
    if (at < 0) return fallback;
    return int32_t(Send(d, id, CB_GETITEMDATA, WPARAM(at)));
}

void SelectByData(HDLG d, int id, LPARAM data) {
    const LRESULT n = Send(d, id, CB_GETCOUNT);
    for (LRESULT i = 0; i < n; ++i) {
        if (Send(d, id, CB_GETITEMDATA, WPARAM(i)) == data) {
            Send(d, id, CB_SETCURSEL, WPARAM(i));
            return;
        }
    }
    Send(d, id, CB_SETCURSEL, 0);
}

void EnableHostControls(HDLG d, BOOL on) {
    EnableDlgItem(d, kIdMode, on);
    EnableDlgItem(d, kIdLevel, on);
    EnableDlgItem(d, kIdValue, on);
}

bool LocalHost() {
    return gLocalPlayerIndex == 0;
}

void SendLocalInfo() {
    int slot = gLocalPlayerIndex;
    NetSendMessage(0, kNetPlayerInfo, &slot);
}

std::string WithHost(const char* format) {
    char text[160];
    std::snprintf(text, sizeof text, format, "Host");
    return text;
}

void ReadyPressed(HDLG d) {
    Lock hold(gNetLock);
    if (!gNetSlots[0].present) {
        ChatLine(d, "The Host has left...the game cannot be played.", kChatRed);
        EnableDlgItem(d, kIdReady, 0);
        return;
    }
    if (gNetPlayerCount < 2) {
        ChatLine(d,
                 WithHost("%s: You need more than one vesker to start a network game...").c_str(),
                 kChatRed);
        return;
    }
    if (gTeamPlay) {
        int home = 0;
        for (int s = 0; s < gNetPlayerCount && s < kMaxNetPlayers; ++s)
            home += gPlayerTeams[s] == 1;
        if (home == 0 || home == gNetPlayerCount) {
            ChatLine(d, WithHost("%s: You need at least one vesker on each team").c_str(),
                     kChatRed);
            return;
        }
    }
    ShowDlgItem(d, kIdCancelWait, 1);
    ShowDlgItem(d, kIdCancel, 0);
    ShowDlgItem(d, kIdReady, 0);
    for (int id : {kIdLogo, kIdCycle, kIdJoinHome, kIdJoinAway, kIdTeamGroup, kIdHomeCaption,
                   kIdAwayCaption})
        EnableDlgItem(d, id, 0);
    NetSendMessage(0, kNetReady, nullptr);
    char text[64];
    std::snprintf(text, sizeof text, "%s: I'm ready!", gLocalPlayerName);
    ChatLine(d, text, kChatRed);
    gNetSlots[gLocalPlayerIndex].ready = 1;
    if (LocalHost()) {
        if (gDirectPlay) gDirectPlay->EnableNewPlayers(0);
        gNetAcceptingPlayers = 0;
        EnableHostControls(d, 0);
        NetApplyAllReady();
    }
    NetRefreshPlayerLists();
}

void CancelWaitPressed(HDLG d) {
    Lock hold(gNetLock);
    ShowDlgItem(d, kIdCancelWait, 0);
    ShowDlgItem(d, kIdCancel, 1);
    ShowDlgItem(d, kIdReady, 1);
    EnableDlgItem(d, kIdLogo, 1);
    EnableDlgItem(d, kIdCycle, 1);
    NetShowTeamControls(d, gTeamPlay);
    NetSendMessage(0, kNetNotReady, nullptr);
    char text[64];
    std::snprintf(text, sizeof text, "%s: I'm NOT ready!", gLocalPlayerName);
    ChatLine(d, text, kChatRed);
    gNetSlots[gLocalPlayerIndex].ready = 0;
    if (LocalHost()) {
        EnableHostControls(d, 1);
        if (gDirectPlay) gDirectPlay->EnableNewPlayers(1);
        gNetAcceptingPlayers = 1;
    }
    NetRefreshPlayerLists();
}

void SendChat(HDLG d) {
    char text[kNetChatLength + 1];
    GetDlgItemText(d, kIdChatLine, text, 81);
    if (!text[0]) return;
    if (std::strlen(text) >= 4 && std::tolower(text[0]) == 'p' && std::tolower(text[1]) == 'i' &&
        std::tolower(text[2]) == 'n' && std::tolower(text[3]) == 'g') {
        int n = std::strlen(text) > 5 ? std::atoi(text + 5) : 0;
        if (n == 0) n = 1;
        if (n > kPingLimit) n = kPingLimit;
        for (int i = 0; i < n; ++i) NetSendMessage(0, kNetPing, nullptr);
    } else {
        char line[kNetChatLength + 1];
        const std::string joined = std::string(gLocalPlayerName) + ": " + text;
        std::snprintf(line, sizeof line, "%s", joined.c_str());
        ChatLine(d, line, kChatBlack);
        NetSendMessage(0, kNetChat, line);
    }
    SetDlgItemText(d, kIdChatLine, "");
}

void LobbyInit(HDLG d) {
    Lock hold(gNetLock);
    for (int id : {kIdMode, kIdLevel, kIdValue, kIdLogo, kIdCycle}) {
        if (!HasDlgItem(d, id)) {
            EndDialog(d, 0);
            return;
        }
    }
    gWork = LobbyWork{};
    const int32_t mode = gNetLobbyMode >= 0 && gNetLobbyMode < 6 ? gNetLobbyMode : 0;
    gNetLobbyMode = mode;
    Send(d, kIdValue, EM_LIMITTEXT, 2);
    ShowValue(d, mode, "%d");
    const NetPlayerSlot& local = gNetSlots[gLocalPlayerIndex >= 0 ? gLocalPlayerIndex : 0];
    for (int i = 0; i < kNetLogoCount; ++i) {
        AddString(d, kIdLogo, kNetLogoNames[i], kNetLogoRiderTypes[i], true);
        AddString(d, kIdCycle, kNetCycleNames[i], kNetCycleTypes[i], true);
    }
    SelectByData(d, kIdLogo, local.riderType);
    SelectByData(d, kIdCycle, local.cycleType);
    for (int m = 0; m < 6; ++m) AddString(d, kIdMode, kNetLobbyModes[m].name, m, true);
    SelectByData(d, kIdMode, mode);
    if (mode >= 3) gTeamPlay = 1;
    NetShowTeamControls(d, gTeamPlay);
    gLobbyDialog = d;
    NetFillLevelList(d, mode);
    SelectByData(d, kIdLevel, gNetLevelIndex);
    NetApplyLobbySettings();
    NetRefreshPlayerLists();
    Send(d, kIdChatLine, EM_LIMITTEXT, 80);
    if (LocalHost()) {
        EnableHostControls(d, 1);
        if (gDirectPlay) gDirectPlay->EnableNewPlayers(1);
        gNetAcceptingPlayers = 1;
        char text[80];
        std::snprintf(text, sizeof text, "You are hosting with a performance rating of %d.",
                      int(gPerformanceRating));
        ChatLine(d, text, kChatRed);
    }
    ShowDlgItem(d, kIdCancelWait, 0);
    ShowDlgItem(d, kIdCancel, 1);
    ShowDlgItem(d, kIdReady, 1);
    SendLocalInfo();
    SetDialogTimer(d, kWorkTimer, kWorkTimerMs);
}

void ModeChosen(HDLG d) {
    Lock hold(gNetLock);
    const int32_t old = gNetLobbyMode;
    const int32_t mode = SelectedData(d, kIdMode, 0);
    if (mode < 0 || mode > 5) return;
    NetFillLevelList(d, mode);
    const int value = ReadValue(d);
    if (kNetLobbyModes[old].laps)
        gNetLaps = value;
    else
        gNetTimeLimit = value;
    gNetLobbyMode = mode;
    ShowValue(d, mode, "%2d");
    NetApplyLobbySettings();
    gTeamPlay = kNetLobbyModes[mode].teamPlay;
    NetShowTeamControls(d, gTeamPlay);
    NetRefreshPlayerLists();
}

void LogoOrCycleChosen(HDLG d) {
    Lock hold(gNetLock);
    if (gLocalPlayerIndex < 0) return;
    NetPlayerSlot& s = gNetSlots[gLocalPlayerIndex];
    const int32_t logo = SelectedData(d, kIdLogo, -1);
    if (logo >= 0) {
        s.riderType = int16_t(logo);
        gRiderType = logo;
    }
    const int32_t cycle = SelectedData(d, kIdCycle, -1);
    if (cycle >= 0) {
        s.cycleType = int16_t(cycle);
        gCycleType = cycle;
    }
    SendLocalInfo();
    NetRefreshPlayerLists();
}

void EndLobby(HDLG d, INT_PTR result) {
    Lock hold(gNetLock);
    gLobbyDialog = nullptr;
    gWork = LobbyWork{};
    KillDialogTimer(d, kWorkTimer);
    EndDialog(d, result);
}

const char* LogoName(int16_t type) {
    for (int i = 0; i < kNetLogoCount; ++i)
        if (kNetLogoRiderTypes[i] == type) return kNetLogoNames[i];
    return "?";
}

const char* CycleName(int16_t type) {
    for (int i = 0; i < kNetLogoCount; ++i)
        if (kNetCycleTypes[i] == type) return kNetCycleNames[i];
    return "?";
}

} // namespace

void NetQueueChatLine(const char* text, uint32_t colour) {
    Lock hold(gNetLock);
    gWork.lines.emplace_back(text ? text : "", colour);
}

void NetQueueRefreshLists() {
    Lock hold(gNetLock);
    gWork.refresh = true;
}

void NetQueueSettingsArrived() {
    Lock hold(gNetLock);
    gWork.settings = true;
}

void NetQueueLobbyClose() {
    Lock hold(gNetLock);
    if (gLobbyDialog)
        gWork.close = true;
    else
        gStartEvent.Set();
}

void NetQueueHostGone() {
    Lock hold(gNetLock);
    if (!std::exchange(gHostGoneTold, true))
        NetQueueBox("Network", "The Host has left...the game cannot be played.");
    if (gLobbyDialog)
        gWork.cancel = true;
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

void NetRunLobbyWork(HDLG d) {
    Lock hold(gNetLock);
    if (!d || d != gLobbyDialog) return;
    LobbyWork work = std::move(gWork);
    gWork = LobbyWork{};
    for (const auto& [text, colour] : work.lines) ChatLine(d, text.c_str(), colour);
    if (work.settings) {
        NetFillLevelList(d, gNetLobbyMode);
        NetSelectModeAndLevel(gNetLobbyMode, gNetLevelIndex);
        ShowValue(d, gNetLobbyMode, "%2d");
        NetApplyLobbySettings();
        gTeamPlay = kNetLobbyModes[gNetLobbyMode].teamPlay;
        NetShowTeamControls(d, gTeamPlay);
    }
    if (work.refresh || work.settings) NetRefreshPlayerLists();
    // A cancel's box is shown by the timer once the lock is left.
    if (work.cancel)
        EndLobby(d, 0);
    else if (work.close)
        EndLobby(d, 1);
}

const char* NetLevelListName(int32_t lobbyMode) {
    switch (lobbyMode) {
    case 1:
    case 4:
        return "MPBallL.rss";
    case 2:
    case 5:
        return "MPRaceL.rss";
    default:
        return "MPWarL.rss";
    }
}

bool NetReadLevelList(const char* fileName, std::vector<std::string>* names) {
    names->clear();
    FilePtr file(OpenDataFile("levels\\info", fileName, nullptr, "rt"));
    if (!file) return false;
    // The next line that does not begin with a line end; false at the end or on a line
    // longer than the list allows. Only a line end is dropped.
    auto next = [&](std::string* line) {
        char buffer[kLevelLineLength + 2];
        while (std::fgets(buffer, sizeof buffer, file.get())) {
            std::size_t n = std::strlen(buffer);
            if (n == sizeof buffer - 1 && buffer[n - 1] != '\n') return false;
            if (buffer[0] == '\n') continue;
            if (n > 0 && buffer[n - 1] == '\n') buffer[--n] = '\0';
            line->assign(buffer, n);
            return true;
        }
        return false;
    };
    std::string line;
    if (!next(&line)) return false;
    char* end = nullptr;
    const long count = std::strtol(line.c_str(), &end, 10);
    if (end == line.c_str() || count < 1 || count > 999) return false;
    for (long i = 0; i < count; ++i) {
        if (!next(&line)) {
            names->clear();
            return false;
        }
        names->push_back(line);
    }
    return true;
}

int NetFillLevelList(HDLG d, int32_t lobbyMode) {
    Send(d, kIdLevel, CB_RESETCONTENT);
    std::vector<std::string> names;
    if (!NetReadLevelList(NetLevelListName(lobbyMode), &names)) {
        AddString(d, kIdLevel, kLevelError, 1, true);
        Send(d, kIdLevel, CB_SETCURSEL, 0);
        return 0;
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        AddString(d, kIdLevel, names[i].c_str(), LPARAM(i + 1), true);
    Send(d, kIdLevel, CB_SETCURSEL, 0);
    return 1;
}

void NetApplyLobbySettings() {
    Lock hold(gNetLock);
    HDLG d = gLobbyDialog;
    if (!d) return;
    const int32_t mode = SelectedData(d, kIdMode, 0);
    gNetLobbyMode = mode >= 0 && mode < 6 ? mode : 0;
    const NetLobbyMode& row = kNetLobbyModes[gNetLobbyMode];
    gTeamPlay = row.teamPlay;
    SetDlgItemText(d, kIdValueCaption, row.laps ? "Laps:" : "Time:");
    gNetLevelIndex = SelectedData(d, kIdLevel, 1);
    if (gNetLevelIndex < 1) gNetLevelIndex = 1;
    ApplyNetworkGameSettings(row.gameMode, gNetLevelIndex);
    bool corrected = false;
    if (gNetTimeLimit < 1 || gNetTimeLimit > 99) {
        gNetTimeLimit = 8;
        corrected = true;
    }
    if (gNetLaps < 1 || gNetLaps > 99) {
        gNetLaps = 3;
        corrected = true;
    }
    if (corrected || !LocalHost()) ShowValue(d, gNetLobbyMode, "%2d");
    if (LocalHost()) NetSendMessage(0, kNetSettings, nullptr);
}

void NetRefreshPlayerLists() {
    Lock hold(gNetLock);
    HDLG d = gLobbyDialog;
    if (!d) return;
    Send(d, kIdHomeList, LB_RESETCONTENT);
    Send(d, kIdAwayList, LB_RESETCONTENT);
    for (int s = 0; s < kMaxNetPlayers; ++s) {
        const NetPlayerSlot& slot = gNetSlots[s];
        if (!slot.present) continue;
        char line[80];
        std::snprintf(line, sizeof line, slot.ready ? "*%-s, %-s on %-s" : " %-s, %-s on %-s",
                      slot.name, LogoName(slot.riderType), CycleName(slot.cycleType));
        const bool away = gTeamPlay && gPlayerTeams[s] == 2;
        AddString(d, away ? kIdAwayList : kIdHomeList, line, s, false);
    }
}

void NetSelectModeAndLevel(int32_t lobbyMode, int32_t level) {
    HDLG d = gLobbyDialog;
    if (!d) return;
    SelectByData(d, kIdMode, lobbyMode);
    SelectByData(d, kIdLevel, level);
}

void NetShowTeamControls(HDLG d, int32_t on) {
    EnableDlgItem(d, kIdJoinAway, on);
    EnableDlgItem(d, kIdJoinHome, on);
    EnableDlgItem(d, kIdAwayCaption, on);
    EnableDlgItem(d, kIdTeamGroup, 1);
    EnableDlgItem(d, kIdHomeCaption, 1);
    SetDlgItemText(d, kIdTeamGroup, on ? "Team Play" : "Head To Head");
    SetDlgItemText(d, kIdHomeCaption, on ? "Home Team:" : "Tarnwicks");
    SetDlgItemText(d, kIdAwayCaption, on ? "Away Team:" : "Away Team");
}

void DrawChatLine(HDLG, DRAWITEMSTRUCT* item) {
    if (!item || item->itemId < 0) return;
    DrawDialogItemText(item, item->itemText, DWORD(item->itemData));
}

namespace {

// System commands of the network dialogs: screen saver and monitor power are swallowed in full
// screen, the menu key always; others take the dialog's default handling (0).
INT_PTR DialogSysCommand(WPARAM command, LPARAM at) {
    return FilterSysCommand(nullptr, command, static_cast<int16_t>(LOWORD(at)),
                            static_cast<int16_t>(HIWORD(at)));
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
        gProviders.clear();
        gProviderNames.clear();
        port::dplay::EnumerateDirectPlayProviders(AddProviderToList, d);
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

INT_PTR NetLobbyDialogProc(HDLG d, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        return DialogSysCommand(wParam, lParam);
    case WM_INITDIALOG:
        LobbyInit(d);
        return 1;
    case WM_TIMER_DIALOG:
        if (wParam == kWorkTimer) NetRunLobbyWork(d);
        NetShowPendingBoxes();
        return 1;
    case WM_DRAWITEM:
        DrawChatLine(d, reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return 1;
    case WM_COMMAND_DIALOG:
        break;
    default:
        return 0;
    }
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    switch (id) {
    case kIdMode:
        if (code == CBN_SELCHANGE) ModeChosen(d);
        return 1;
    case kIdLevel:
        if (code == CBN_SELCHANGE) NetApplyLobbySettings();
        return 1;
    case kIdValue:
        if (code == EN_KILLFOCUS) {
            Lock hold(gNetLock);
            const int value = ReadValue(d);
            int32_t& stored = kNetLobbyModes[gNetLobbyMode].laps ? gNetLaps : gNetTimeLimit;
            if (value != stored) {
                stored = value;
                NetApplyLobbySettings();
            }
        }
        return 1;
    case kIdLogo:
    case kIdCycle:
        if (code == CBN_SELCHANGE) LogoOrCycleChosen(d);
        return 1;
    case kIdJoinHome:
    case kIdJoinAway: {
        Lock hold(gNetLock);
        if (gLocalPlayerIndex >= 0) gPlayerTeams[gLocalPlayerIndex] = id == kIdJoinHome ? 1 : 2;
        SendLocalInfo();
        NetRefreshPlayerLists();
        return 1;
    }
    case kIdReady:
        ReadyPressed(d);
        return 1;
    case kIdCancelWait:
        CancelWaitPressed(d);
        return 1;
    case kIdSendChat:
        SendChat(d);
        return 1;
    case kIdOk:
    case kIdCancel:
        EndLobby(d, id == kIdOk ? 1 : 0);
        return 1;
    default:
        return 0;
    }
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

int NetRunDialog(int resource) {
    switch (resource) {
    case kNetConnectDialog:
        return int(DialogBoxIndirectParam(&kConnectTemplate, gMainWindow, NetConnectDialogProc, 0));
    case kNetLobbyDialog:
        return int(DialogBoxIndirectParam(&kLobbyTemplate, gMainWindow, NetLobbyDialogProc, 0));
    case kNetReadyDialog: {
        const int result =
            int(DialogBoxIndirectParam(&kReadyTemplate, gMainWindow, NetReadyDialogProc, 0));
        Lock hold(gNetLock);
        gReadyWaitOpen = false; // however the dialog ended
        return result;
    }
    case kNetSyncDialog:
        return int(DialogBoxIndirectParam(&kSyncTemplate, gMainWindow, NetSyncDialogProc, 0));
    default:
        return 0;
    }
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

int NetRunLobby() {
    const bool returning = gDirectPlay != nullptr;
    if (!returning) {
        Lock hold(gNetLock);
        for (NetPlayerSlot& s : gNetSlots) s.present = 0;
    }
    for (;;) {
        while (!gDirectPlay) {
            if (NetRunDialog(kNetConnectDialog) != 1) {
                NetLeaveSession();
                return 0;
            }
        }
        bool any = false;
        {
            Lock hold(gNetLock);
            for (const NetPlayerSlot& s : gNetSlots) any |= s.present != 0;
        }
        bool hostGone = false;
        {
            Lock hold(gNetLock);
            hostGone = gLocalPlayerIndex > 0 && !gNetSlots[0].present;
        }
        if (returning && any && hostGone) {
            // The host left during the match: nobody can start another one. The player was
            // told when it happened (or is told now); no wait opens over that box.
            NetQueueHostGone();
            NetShowPendingBoxes();
            NetLeaveSession();
            return 0;
        }
        if (returning && any) {
            if (gDisplay) gDisplay->ShowCursor();
            const int ready = NetRunDialog(kNetReadyDialog);
            if (gDisplay) gDisplay->HideCursor();
            NetShowPendingBoxes();
            if (ready != 1) {
                NetLeaveSession();
                return 0;
            }
        }
        {
            Lock hold(gNetLock);
            for (NetPlayerSlot& s : gNetSlots) s.ready = 0;
        }
        if (NetRunDialog(kNetLobbyDialog) == 1) return 1;
        NetLeaveSession();
        if (returning) return 0;
        Lock hold(gNetLock);
        for (NetPlayerSlot& s : gNetSlots) s.present = 0;
    }
}

int NetScriptedSessionRequested() {
    static const int requested = [] {
        const char* role = std::getenv("VESKER_NET");
        if (!role || (std::strcmp(role, "host") != 0 && std::strcmp(role, "join") != 0)) return 0;
        const char* dialogs = std::getenv("VESKER_DIALOGS");
        if (dialogs && *dialogs) return 1;
        auto setting = [](const char* name, const char* fallback) {
            const char* v = std::getenv(name);
            return std::string(v && *v ? v : fallback);
        };
        const std::string name =
            setting("VESKER_NET_NAME", std::strcmp(role, "host") == 0 ? "Host" : "Guest");
        const int players = std::atoi(setting("VESKER_NET_PLAYERS", "2").c_str());
        std::string script =
            "7000:edit 7001=" + name + ";select 7002=" + setting("VESKER_NET_PROVIDER", "0");
        if (std::strcmp(role, "host") == 0) {
            script += ";click 7004/7100:select 7101=" + setting("VESKER_NET_MODE", "0") +
                      ";select 7102=" +
                      std::to_string(std::atoi(setting("VESKER_NET_LEVEL", "1").c_str()) - 1);
            if (const char* value = std::getenv("VESKER_NET_VALUE"))
                script += std::string(";edit 7112=") + value;
            script += ";wait 7109=" + std::to_string(players) + ";click 7108";
        } else {
            script += ";wait 7003=" + setting("VESKER_NET_SESSION", "1") + ",7006;select 7003=" +
                      std::to_string(std::atoi(setting("VESKER_NET_SESSION", "1").c_str()) - 1) +
                      ";click 7005/7100:wait 7109=2;click 7108";
        }
        // Before the match the wait-for-ready dialog runs by itself; after it the session ends.
        script += "/129:/129:click 2";
        port::win32::SetDialogScript(script.c_str());
        std::fprintf(stderr, "network: scripted %s: %s\n", role, script.c_str());
        return 1;
    }();
    return requested;
}
