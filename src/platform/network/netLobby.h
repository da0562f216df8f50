// The network dialogs: the connection dialog (provider, name, host or join), the lobby
// (mode, level, time or laps, logo, cycle, teams, chat, ready), the wait-for-ready dialog
// and the synchronising dialog of the lockstep. The receive thread never touches a dialog:
// it queues lobby work (chat lines, list refreshes, settings, closing) that the lobby's own
// timer carries out on the game thread.
#pragma once

#include "port/win32/dialog.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kNetConnectDialog = 7000;
inline constexpr int kNetLobbyDialog = 7100;
inline constexpr int kNetReadyDialog = 129;
inline constexpr int kNetSyncDialog = 130;

// Control ids.
enum : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdPlayerName = 7001,
    kIdProviders = 7002,
    kIdSessions = 7003,
    kIdHost = 7004,
    kIdJoin = 7005,
    kIdRefresh = 7006,
    kIdStatus = 7007,
    kIdMode = 7101,
    kIdLevel = 7102,
    kIdLogo = 7103,
    kIdCycle = 7104,
    kIdJoinHome = 7105,
    kIdJoinAway = 7106,
    kIdChatLine = 7107,
    kIdReady = 7108,
    kIdHomeList = 7109,
    kIdAwayList = 7110,
    kIdChatList = 7111,
    kIdValue = 7112,
    kIdSendChat = 1020,
    kIdTeamGroup = 1021,
    kIdHomeCaption = 1022,
    kIdAwayCaption = 1023,
    kIdCancelWait = 1024,
    kIdSyncCaption129 = 1025,
    kIdSyncCaption130 = 1026,
    kIdValueCaption = 1027,
};

inline constexpr uint32_t kChatBlack = 0x000000;
inline constexpr uint32_t kChatRed = 0x0000FF;
inline constexpr uint32_t kChatBlue = 0xFF0000;

// The lobby dialog while it is open (under gNetLock), else null.
extern port::win32::HDLG gLobbyDialog;

// Lobby work from any thread (under gNetLock); carried out while the lobby is open.
void NetQueueChatLine(const char* text, uint32_t colour);
void NetQueueRefreshLists();
void NetQueueSettingsArrived();
// The lobby closes as with OK (or gStartEvent is set when no lobby is open).
void NetQueueLobbyClose();
// The host has left a joiner's session before the match: the lobby, or the wait for the
// others to be ready, ends as cancelled and a box says why.
void NetQueueHostGone();
// A new session: its host has not gone yet, and nobody was told so.
void NetForgetHostGone();
// 1 while the wait-for-ready dialog is open.
int NetReadyWaitOpen();
// Carries out the queued work on the lobby (game thread).
void NetRunLobbyWork(port::win32::HDLG lobby);

// Lobby modes: names, game modes, team play, whether the value field holds laps.
struct NetLobbyMode {
    const char* name;
    int32_t gameMode;
    int32_t teamPlay;
    int32_t laps;
};
extern const NetLobbyMode kNetLobbyModes[6];
inline constexpr int kNetLogoCount = 8;
extern const char* const kNetLogoNames[kNetLogoCount];
extern const int16_t kNetLogoRiderTypes[kNetLogoCount];
extern const char* const kNetCycleNames[kNetLogoCount];
extern const int16_t kNetCycleTypes[kNetLogoCount];

// Reads a multiplayer level list: the names in order; false when the file is missing, short,
// garbled or has a line longer than 99 characters.
bool NetReadLevelList(const char* fileName, std::vector<std::string>* names);
// The level list file of a lobby mode.
const char* NetLevelListName(int32_t lobbyMode);

int NetFillLevelList(port::win32::HDLG dialog, int32_t lobbyMode);
void NetApplyLobbySettings();
void NetRefreshPlayerLists();
void NetSelectModeAndLevel(int32_t lobbyMode, int32_t level);
void NetShowTeamControls(port::win32::HDLG dialog, int32_t on);
void DrawChatLine(port::win32::HDLG dialog, port::win32::DRAWITEMSTRUCT* item);

port::win32::INT_PTR NetConnectDialogProc(port::win32::HDLG dialog, port::win32::UINT message,
                                          port::win32::WPARAM wParam, port::win32::LPARAM lParam);
port::win32::INT_PTR NetLobbyDialogProc(port::win32::HDLG dialog, port::win32::UINT message,
                                        port::win32::WPARAM wParam, port::win32::LPARAM lParam);
port::win32::INT_PTR NetReadyDialogProc(port::win32::HDLG dialog, port::win32::UINT message,
                                        port::win32::WPARAM wParam, port::win32::LPARAM lParam);
port::win32::INT_PTR NetSyncDialogProc(port::win32::HDLG dialog, port::win32::UINT message,
                                       port::win32::WPARAM wParam, port::win32::LPARAM lParam);

// Runs one of the four dialogs modally; its result.
int NetRunDialog(int resource);
