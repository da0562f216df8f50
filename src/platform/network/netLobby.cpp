// The lobby (the setup dialog): the host's mode, level and time or laps, each player's logo,
// cycle and team, the chat, and the ready button; the work the receive thread queues for it;
// the level lists; and the run from the connection dialog to the lobby.
#include "platform/network/netLobby.h"

#include "platform/network/netDialogs.h"

#include "platform/core/devFile.h"
#include "platform/core/filePtr.h"
#include "platform/core/settings.h"
#include "platform/display/displayDevice.h"
#include "platform/matchServices.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace port::win32;
using namespace netDialog;

// A choice made in a control passes through NetLobbyDialogProc into the shared gNet state under
// gNetLock, is sent to the other machines and redrawn from that state. Traffic the other way is
// parked in gWork by the NetQueue functions and carried out by NetRunLobbyWork on the dialog's
// timer. This handle is the gate between the two: LobbyInit sets it once the mode list is filled,
// EndLobby clears it, and the functions that fetch the dialog from it do nothing while it is null.
// NetRunLobby drives the whole and returns 1 to play or 0 to give up.
HDLG gLobbyDialog = nullptr;

// The row number is the lobby mode itself: the item data of the mode list and the value sent with
// the settings. Rows 3 to 5 repeat rows 0 to 2 with team play on; LobbyInit (mode >= 3) and
// NetLevelListName depend on that order.
const NetLobbyMode kNetLobbyModes[6] = {
    {"Rocket War", 2, 0, 0},      {"Rocket Ball", 0, 0, 0},      {"Rocket Racing", 1, 0, 1},
    {"Team Rocket War", 2, 1, 0}, {"Team Rocket Ball", 0, 1, 0}, {"Team Rocket Racing", 1, 1, 1},
};
const char* const kNetLogoNames[kNetLogoCount] = {"8-Ball", "Skull", "Rocket", "Hearts",
                                                  "Dice",   "Ace",   "Flame",  "Bomb"};
// Parallel to the names: entry i is the rider type stored and sent for logo i, not its list
// position. Ace stands at index 5 but has type 2, so go through LogoName or the item data.
const int16_t kNetLogoRiderTypes[kNetLogoCount] = {0, 1, 3, 5, 7, 2, 6, 4};
const char* const kNetCycleNames[kNetLogoCount] = {"Comet",  "Viper",   "Hornet", "Raptor",
                                                   "Falcon", "Stinger", "Bullet", "Phantom"};
// Types 4 and 7 do not occur, so a cycle type cannot index the names: Falcon, at index 4, has type
// 5.
const int16_t kNetCycleTypes[kNetLogoCount] = {0, 1, 2, 3, 5, 6, 8, 9};

namespace {

constexpr UINT_PTR kWorkTimer = 77;
constexpr UINT kWorkTimerMs = 50;
constexpr int kLevelLineLength = 99;
constexpr int kPingLimit = 10;
constexpr const char* kLevelError = "Error in finding Multiplayer levels";

#define CONTROL(id, kind, text, x, y, w, h, disabled, hidden)                                      \
    { id, kind, text, x, y, w, h, disabled, hidden }

// Mode, level and value start disabled, and LobbyInit enables them for the host alone. Cancel
// Wait! starts hidden and covers the places of Ready! and Cancel (x 420 to 610), so the two sets
// take turns. The hidden default button lets Enter send the chat line.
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

#undef CONTROL

// Lobby work queued by the receive thread (under gNetLock).
struct LobbyWork {
    std::vector<std::pair<std::string, uint32_t>> lines;
    bool refresh = false;
    bool settings = false;
    bool close = false;
    bool cancel = false;
};
LobbyWork gWork;

// Text that is not a number gives 0, which the 1 to 99 check in NetApplyLobbySettings later
// replaces. The leading blank that "%2d" writes does no harm, since atoi skips it.
int ReadValue(HDLG d) {
    char text[8];
    GetDlgItemText(d, kIdValue, text, sizeof text);
    return std::atoi(text);
}

// One field serves two settings, and the laps flag of the mode picks which is shown. The mode
// indexes the table unchecked, so it must be 0 to 5.
void ShowValue(HDLG d, int32_t mode, const char* format) {
    char text[8];
    std::snprintf(text, sizeof text, format,
                  int(kNetLobbyModes[mode].laps ? gNetLaps : gNetTimeLimit));
    SetDlgItemText(d, kIdValue, text);
}

// With nothing selected CB_GETCURSEL is negative and the caller's fallback comes back: -1 where
// the old choice should stay, 0 or 1 where a usable default is needed.
int32_t SelectedData(HDLG d, int id, int32_t fallback) {
    const LRESULT at = Send(d, id, CB_GETCURSEL);
    if (at < 0) return fallback;
    return int32_t(Send(d, id, CB_GETITEMDATA, WPARAM(at)));
}

// Data that no entry carries selects the first entry, so the box is not left without a choice.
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

// The message is filled from gNetSlots and gPlayerTeams, so store a change there before calling
// this. With no seat yet (index -1) NetSendMessage finds no such slot and sends nothing.
void SendLocalInfo() {
    int slot = gLocalPlayerIndex;
    NetSendMessage(0, kNetPlayerInfo, &slot);
}

std::string WithHost(const char* format) {
    char text[160];
    std::snprintf(text, sizeof text, format, "Host");
    return text;
}

// The refusals come before any control is switched, so a refused press leaves the player in the
// normal lobby state. After them the order matters: the own ready flag has to be set before
// NetApplyAllReady looks at the slots.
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
        // Over the seated players: a slot given up stays empty until the next joiner.
        int home = 0;
        for (int s = 0; s < kMaxNetPlayers; ++s)
            home += gNetSlots[s].present && gPlayerTeams[s] == 1;
        // A seated player whose team is not 1 counts as away. With 3 players, 3 at home or 0 at
        // home is refused, while 1 or 2 leaves somebody on each side.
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
        // New players are shut out while the host is ready, so that nobody unready drops in;
        // CancelWaitPressed opens the session again.
        if (gDirectPlay) gDirectPlay->EnableNewPlayers(0);
        gNetAcceptingPlayers = 0;
        EnableHostControls(d, 0);
        // The host may be the last to get ready, so the check runs here too; when all are ready it
        // clears the flags, sends the start and queues the closing of this dialog.
        NetApplyAllReady();
    }
    NetRefreshPlayerLists();
}

// Undoes ReadyPressed step by step, including the host's controls and the opening to new players.
// A control disabled there has to be enabled again here.
void CancelWaitPressed(HDLG d) {
    Lock hold(gNetLock);
    ShowDlgItem(d, kIdCancelWait, 0);
    ShowDlgItem(d, kIdCancel, 1);
    ShowDlgItem(d, kIdReady, 1);
    EnableDlgItem(d, kIdLogo, 1);
    EnableDlgItem(d, kIdCycle, 1);
    // Brings back the group and captions in both kinds of play, but the join buttons only when
    // teams are on.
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
    // Room for the 80 characters that LobbyInit allows in the field, plus the terminator.
    GetDlgItemText(d, kIdChatLine, text, 81);
    if (!text[0]) return;
    if (std::strlen(text) >= 4 && std::tolower(text[0]) == 'p' && std::tolower(text[1]) == 'i' &&
        std::tolower(text[2]) == 'n' && std::tolower(text[3]) == 'g') {
        // Any line that starts with "ping", in either case, is a command and not chat. "ping 3"
        // sends 3 pings, "ping" alone sends 1, and "ping 50" is held to 10.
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

// Holds gNetLock throughout, so queued work waits until the controls are complete. The functions
// called here lock it again, which needs a lock the same thread may take more than once.
void LobbyInit(HDLG d) {
    Lock hold(gNetLock);
    // A dialog lacking one of these controls ends with 0, which NetRunLobby treats like a cancel;
    // gLobbyDialog has not been set by then.
    for (int id : {kIdMode, kIdLevel, kIdValue, kIdLogo, kIdCycle}) {
        if (!HasDlgItem(d, id)) {
            EndDialog(d, 0);
            return;
        }
    }
    // Drops whatever was queued before this lobby opened, so that an old close or cancel cannot
    // end the new dialog at its first timer tick.
    gWork = LobbyWork{};
    const int32_t mode = gNetLobbyMode >= 0 && gNetLobbyMode < 6 ? gNetLobbyMode : 0;
    gNetLobbyMode = mode;
    // Two digits cap the field at 99, the upper limit NetApplyLobbySettings accepts.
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
    // Has to follow the filling of the mode list and come before NetApplyLobbySettings and
    // NetRefreshPlayerLists, which return at once while the handle is null.
    gLobbyDialog = d;
    NetFillLevelList(d, mode);
    // Filling the list selects its first level, and NetApplyLobbySettings reads the level back
    // from the list. Unless the stored level is selected in between, it would be reset to 1.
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

// Moves the typed value into the setting of the old mode before switching. Going from Rocket War
// to Rocket Racing with 12 in the field stores a time limit of 12 and then shows the stored laps.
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

// Each choice is stored twice: the slot feeds the player lists and the player info message, while
// gRiderType and gCycleType feed the join request of a later session.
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

// Clearing the handle under the lock makes a later NetRunLobbyWork do nothing and sends a later
// NetQueueLobbyClose to gStartEvent instead.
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

// A null text is stored as an empty line, because a std::string cannot be built from a null
// pointer.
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

// The choice is made under the same lock that EndLobby holds while clearing the handle, so the
// request reaches either the open lobby or whoever waits on the event.
void NetQueueLobbyClose() {
    Lock hold(gNetLock);
    if (gLobbyDialog)
        gWork.close = true;
    else
        gStartEvent.Set();
}

// Settings are applied before the lists are redrawn, because team play decides which list a player
// appears in. Closing comes last, and a cancel wins over a close queued in the same interval.
void NetRunLobbyWork(HDLG d) {
    Lock hold(gNetLock);
    if (!d || d != gLobbyDialog) return;
    LobbyWork work = std::move(gWork);
    // Moving empties the lines but only copies the flags, so without this reset a refresh or
    // settings flag would be carried out again at each tick.
    gWork = LobbyWork{};
    for (const auto& [text, colour] : work.lines) ChatLine(d, text.c_str(), colour);
    if (work.settings) {
        // The order is fill, select, apply: filling resets the choice to the first level, and
        // applying takes mode and level from the controls, not from the values that arrived.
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

// Team modes share the list of their plain mode: 1 and 4, 2 and 5. Any other number, 0 and 3
// included, gets the war list.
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

// The first line that is not blank holds the count, and that many names must follow; blank lines
// in between are skipped and further lines are not read. On failure the vector is left empty.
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
            // The buffer takes 100 characters and the terminator. A 99 character line fits with
            // its line end; a full buffer without one means the line is too long.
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
    // Needs a number from 1 to 999 at the start of the line; text after the number is ignored.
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

// Item data counts from 1, since that is how gNetLevelIndex counts. On failure the list holds just
// the error text with data 1, so reading the selection still gives a valid index; the return value
// tells the two cases apart.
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

// Takes mode and level from the controls but time and laps from the globals, so callers store a
// typed value first. It runs on joiners too, where only the sending is left out.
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
    // Both values are checked whatever the mode, as the unused one is shown again after a mode
    // change. A typed 0 for the time becomes 8 and is written back to the field.
    if (gNetTimeLimit < 1 || gNetTimeLimit > 99) {
        gNetTimeLimit = 8;
        corrected = true;
    }
    if (gNetLaps < 1 || gNetLaps > 99) {
        gNetLaps = 3;
        corrected = true;
    }
    // The host's field already shows what was typed, so it is rewritten only after a correction; a
    // joiner's field must follow the values received.
    if (corrected || !LocalHost()) ShowValue(d, gNetLobbyMode, "%2d");
    if (LocalHost()) NetSendMessage(0, kNetSettings, nullptr);
}

// Rebuilds both lists from the slots, with the slot number as item data. A ready player with rider
// type 1 and cycle type 5 reads "*name, Skull on Falcon"; one who is not ready gets a blank in
// place of the star.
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
        // Without team play everybody goes into the home list, whatever team number is still
        // stored.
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

// Changes only the look of the controls; callers set gTeamPlay themselves.
void NetShowTeamControls(HDLG d, int32_t on) {
    EnableDlgItem(d, kIdJoinAway, on);
    EnableDlgItem(d, kIdJoinHome, on);
    EnableDlgItem(d, kIdAwayCaption, on);
    // Enabled in both cases because ReadyPressed turns these two off, and CancelWaitPressed relies
    // on this call to bring them back.
    EnableDlgItem(d, kIdTeamGroup, 1);
    EnableDlgItem(d, kIdHomeCaption, 1);
    SetDlgItemText(d, kIdTeamGroup, on ? "Team Play" : "Head To Head");
    SetDlgItemText(d, kIdHomeCaption, on ? "Home Team:" : "Tarnwicks");
    SetDlgItemText(d, kIdAwayCaption, on ? "Away Team:" : "Away Team");
}

void DrawChatLine(HDLG, DRAWITEMSTRUCT* item) {
    // A negative item id is the draw request of a list without items, which has no text to draw.
    if (!item || item->itemId < 0) return;
    DrawDialogItemText(item, item->itemText, DWORD(item->itemData));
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
        // Comes after NetRunLobbyWork has released gNetLock: a box blocks until it is answered,
        // and holding the lock that long would stall the receive thread.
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
        // The value is taken when the field loses the focus, not at each key, so half-typed
        // numbers are not sent. An unchanged value is not applied again, which spares the other
        // machines a settings message.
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
        // The team is written first because SendLocalInfo reads it from gPlayerTeams for the
        // message.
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

// Unlike the NetQueue functions of this file it takes no lock, so the caller has to hold gNetLock.
void netDialog::QueueLobbyCancel() {
    gWork.cancel = true;
}

// Blocks until EndDialog is called: 1 means the match starts, 0 that the lobby was cancelled.
int netDialog::RunLobbyDialog() {
    return int(DialogBoxIndirectParam(&kLobbyTemplate, gMainWindow, NetLobbyDialogProc, 0));
}

// A fresh session that is cancelled in the lobby goes back to the connection dialog; one that came
// back from a match returns to the caller instead, so for it the loop runs only once.
int NetRunLobby() {
    // Read once at entry, because the connection dialog below sets up gDirectPlay and the test
    // would then no longer tell a return from a match from a new session.
    const bool returning = gDirectPlay != nullptr;
    if (!returning) {
        Lock hold(gNetLock);
        for (NetPlayerSlot& s : gNetSlots) s.present = 0;
    }
    for (;;) {
        // Repeats until a session exists, even if the dialog ends with 1; any other result leaves
        // and gives up.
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
            // A joiner's index is above 0, so neither the host itself nor an unseated player can
            // match.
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
        // Back from a match, the players first wait for one another in the ready dialog. With no
        // slot occupied there is nobody to wait for, and the lobby opens directly.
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
            // Flags left from the ready wait would otherwise count as ready in the lobby and could
            // start a match before anyone pressed the button.
            for (NetPlayerSlot& s : gNetSlots) s.ready = 0;
        }
        if (NetRunDialog(kNetLobbyDialog) == 1) return 1;
        NetLeaveSession();
        if (returning) return 0;
        // This lock lasts only to the end of the loop body, so it is free again before the
        // connection dialog opens.
        Lock hold(gNetLock);
        for (NetPlayerSlot& s : gNetSlots) s.present = 0;
    }
}
