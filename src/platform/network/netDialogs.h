// What the network dialogs share: the calls on their controls, their system-command filter,
// and the runs of each dialog that NetRunDialog chooses between.
#pragma once

#include "platform/network/netLobby.h"

#include <cstdint>
#include <mutex>

namespace netDialog {

using Lock = std::unique_lock<std::recursive_mutex>;

port::win32::LRESULT Send(port::win32::HDLG d, int id, port::win32::UINT message,
                          port::win32::WPARAM w = 0, port::win32::LPARAM l = 0);
void AddString(port::win32::HDLG d, int id, const char* text, port::win32::LPARAM data, bool combo);
// A line at the foot of the lobby's chat list.
void ChatLine(port::win32::HDLG d, const char* text, uint32_t colour);
// System commands of the network dialogs: screen saver and monitor power are swallowed in full
// screen, the menu key always; others take the dialog's default handling (0).
port::win32::INT_PTR DialogSysCommand(port::win32::WPARAM command, port::win32::LPARAM at);

// Each dialog run modally over the main window; its result.
int RunConnectDialog();
int RunLobbyDialog();
int RunReadyDialog();
int RunSyncDialog();

// The open lobby ends as cancelled at its next work (under gNetLock).
void QueueLobbyCancel();

} // namespace netDialog
