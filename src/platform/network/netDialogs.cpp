// The network dialogs run by resource, the calls on their controls they share, and the dialog
// script of a session the test settings ask for.
#include "platform/network/netLobby.h"

#include "platform/network/netDialogs.h"

#include "platform/network/netSession.h"
#include "platform/shell/main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace port::win32;

namespace netDialog {

LRESULT Send(HDLG d, int id, UINT message, WPARAM w, LPARAM l) {
    return SendDlgItemMessage(d, id, message, w, l);
}

// The data is attached only when the row was added; a negative result means the list took no row.
// The combo flag picks the CB_ messages, since a combo box and a list box each have their own set.
void AddString(HDLG d, int id, const char* text, LPARAM data, bool combo) {
    const LRESULT at = Send(d, id, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, LPARAM(text));
    if (at >= 0) Send(d, id, combo ? CB_SETITEMDATA : LB_SETITEMDATA, WPARAM(at), data);
}

void ChatLine(HDLG d, const char* text, uint32_t colour) {
    AddString(d, kIdChatList, text, LPARAM(colour), false);
    Send(d, kIdChatList, LB_SETCURSEL, WPARAM(Send(d, kIdChatList, LB_GETCOUNT) - 1));
}

// The position is unpacked as two signed 16-bit halves, so a coordinate left of or above the main
// screen stays negative: 0xFFFF becomes -1.
INT_PTR DialogSysCommand(WPARAM command, LPARAM at) {
    return FilterSysCommand(nullptr, command, static_cast<int16_t>(LOWORD(at)),
                            static_cast<int16_t>(HIWORD(at)));
}

} // namespace netDialog

// A resource without a dialog here gives 0, the same result as a cancelled connection dialog.
int NetRunDialog(int resource) {
    switch (resource) {
    case kNetConnectDialog:
        return netDialog::RunConnectDialog();
    case kNetLobbyDialog:
        return netDialog::RunLobbyDialog();
    case kNetReadyDialog:
        return netDialog::RunReadyDialog();
    case kNetSyncDialog:
        return netDialog::RunSyncDialog();
    default:
        return 0;
    }
}

int NetScriptedSessionRequested() {
    // The lambda runs once: the environment is read and the script installed on the first call,
    // and later calls return the stored answer.
    static const int requested = [] {
        const char* role = std::getenv("VESKER_NET");
        if (!role || (std::strcmp(role, "host") != 0 && std::strcmp(role, "join") != 0)) return 0;
        const char* dialogs = std::getenv("VESKER_DIALOGS");
        // A value in VESKER_DIALOGS counts as a request by itself, and no script is built here.
        if (dialogs && *dialogs) return 1;
        // An empty variable is treated like an unset one.
        auto setting = [](const char* name, const char* fallback) {
            const char* v = std::getenv(name);
            return std::string(v && *v ? v : fallback);
        };
        const std::string name =
            setting("VESKER_NET_NAME", std::strcmp(role, "host") == 0 ? "Host" : "Guest");
        const int players = std::atoi(setting("VESKER_NET_PLAYERS", "2").c_str());
        std::string script =
            "7000:edit 7001=" + name + ";select 7002=" + setting("VESKER_NET_PROVIDER", "0");
        // The level is counted from 1 but the selected entry from 0, so the default 1 selects 0.
        // The host waits for the wanted number of players before its last click in the lobby.
        if (std::strcmp(role, "host") == 0) {
            script += ";click 7004/7100:select 7101=" + setting("VESKER_NET_MODE", "0") +
                      ";select 7102=" +
                      std::to_string(std::atoi(setting("VESKER_NET_LEVEL", "1").c_str()) - 1);
            if (const char* value = std::getenv("VESKER_NET_VALUE"))
                script += std::string(";edit 7112=") + value;
            script += ";wait 7109=" + std::to_string(players) + ";click 7108";
        } else {
            // The session is shifted the same way: 2 waits for 7003=2 and then selects 1.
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
