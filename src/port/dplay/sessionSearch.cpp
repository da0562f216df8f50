// Session searches of the network-play stand-in: the address provider's address dialog, the
// queries a searching machine sends and the answers a host gives.
#include "port/dplay/dplayInternal.h"

#include "port/byteOrder.h"
#include "port/win32/dialog.h"
#include "port/win32/messageBox.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace port::dplay {
namespace {

// Finds sessions over plain UDP, outside the ENet connections. A searcher sends a 20-byte query,
// this tag and the 16-byte application id, to the search port beside each session port. A host
// with the same application that takes players answers with the other tag and its session's facts.
// EnumSessions collects the answers until its deadline, passes each new session to the callback
// and keeps the list in found_. Both sides must agree on the tags and field offsets.
constexpr char kQueryTag[4] = {'V', 'S', 'K', 'Q'};
constexpr char kAnswerTag[4] = {'V', 'S', 'K', 'A'};

// The setting can only shorten a search: with a time-out of 1000, a setting of 200 gives 200 and
// one of 5000 leaves 1000. Unset or negative leaves the caller's time-out. Text without a number
// reads as 0, which ends the search before any answer is read.
DWORD SearchLimit(DWORD timeOut) {
    const char* text = std::getenv("VESKER_DPLAY_ENUM_MS");
    long v = text ? std::strtol(text, nullptr, 10) : -1;
    return v >= 0 && static_cast<DWORD>(v) < timeOut ? static_cast<DWORD>(v) : timeOut;
}

// Where the address provider searches: a host ("name" or "name:port", the port a session was
// hosted on), or the local network when the address is empty. Headless runs stay on loopback.
struct SearchTarget {
    bool localNetwork = false;
    in_addr host{};
    std::uint16_t port = 0; // 0: every hosting port from the base on
};

// Splits the typed text into host and port after trimming spaces: " alpha:5004 " gives the host
// alpha and port 5004. False means a bad port or a name that does not resolve.
bool ParseSearchAddress(const std::string& typed, SearchTarget* target) {
    std::string text = typed;
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    *target = SearchTarget{};
    if (text.empty()) {
        target->localNetwork = true;
        return true;
    }
    if (auto colon = text.find(':'); colon != std::string::npos) {
        const std::string digits = text.substr(colon + 1);
        char* end = nullptr;
        const long port = std::strtol(digits.c_str(), &end, 10);
        // 65535 is refused because the search goes to the port after the session's, which would
        // not fit in 16 bits.
        if (digits.empty() || *end != '\0' || port <= 0 || port >= 65535) return false;
        target->port = static_cast<std::uint16_t>(port);
        text.erase(colon);
    }
    // Done after the port is split off, so a headless run keeps the typed port and only the host
    // is replaced.
    if (win32::IsHeadless()) text = "127.0.0.1";
    addrinfo hints{};
    // IPv4 only, as the result is read as a sockaddr_in. The first address found is used and
    // copied out before the list is freed.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    target->host = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// The address provider asks for the host when it first searches, as the platform's address
// provider does: a small dialog of its own, its edit filled from VESKER_DPLAY_ADDRESS.
constexpr int kAddressDialog = 7300;
constexpr int kIdAddress = 1001;
// The edit's limit in characters; the buffer that reads it back has one more for the terminating
// null.
constexpr int kAddressLength = 63;
const win32::DialogControlTemplate kAddressControls[] = {
    {0, win32::kDialogCaption, "Enter the address of the computer hosting the game", 10, 10, 320,
     14, false, false},
    {0, win32::kDialogCaption, "(name or name:port; empty searches the local network):", 10, 26,
     320, 14, false, false},
    {kIdAddress, win32::kDialogEdit, "", 10, 46, 320, 18, false, false},
    {win32::IDOK, win32::kDialogDefaultButton, "OK", 180, 76, 70, 22, false, false},
    {win32::IDCANCEL, win32::kDialogButton, "Cancel", 260, 76, 70, 22, false, false},
};
const win32::DialogTemplate kAddressTemplate = {
    kAddressDialog,
    "Internet TCP/IP Connection",
    340,
    108,
    kAddressControls,
    static_cast<int>(sizeof kAddressControls / sizeof kAddressControls[0])};

// The dialog's parameter points to the string in AskSearchAddress that receives the text. The
// result is 1 for OK and 0 for Cancel; the text is copied in both cases, but the caller uses it
// only after OK.
win32::INT_PTR AddressDialogProc(win32::HDLG d, win32::UINT message, win32::WPARAM wParam,
                                 win32::LPARAM) {
    if (message == win32::WM_INITDIALOG) {
        win32::SendDlgItemMessage(d, kIdAddress, win32::EM_LIMITTEXT, kAddressLength, 0);
        const char* setting = std::getenv("VESKER_DPLAY_ADDRESS");
        win32::SetDlgItemText(d, kIdAddress, setting ? setting : "");
        win32::SetDlgItemFocus(d, kIdAddress);
    } else if (message == win32::WM_COMMAND_DIALOG && (wParam >> 16) == win32::BN_CLICKED) {
        // The low half of wParam is the control's id, the high half the notification tested above.
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id == win32::IDOK || id == win32::IDCANCEL) {
            auto* typed = reinterpret_cast<std::string*>(win32::GetDialogParameter(d));
            char text[kAddressLength + 1];
            win32::GetDlgItemText(d, kIdAddress, text, sizeof text);
            *typed = text;
            win32::EndDialog(d, id == win32::IDOK ? 1 : 0);
        }
    }
    return 0;
}

// The address to search: asked once per object (headless runs ask only when their dialog
// script answers the dialog, else take the setting or this machine); false when cancelled.
bool AskSearchAddress(std::string* address) {
    if (win32::IsHeadless() && !win32::DialogScriptAnswers(kAddressDialog)) {
        const char* setting = std::getenv("VESKER_DPLAY_ADDRESS");
        *address = setting && *setting ? setting : "127.0.0.1";
        return true;
    }
    std::string typed;
    // Any result but 1 counts as cancelled and leaves *address as it was.
    if (win32::DialogBoxIndirectParam(&kAddressTemplate, nullptr, AddressDialogProc,
                                      reinterpret_cast<win32::LPARAM>(&typed)) != 1)
        return false;
    *address = typed;
    return true;
}

} // namespace

// The host answers session searches: tag, application, then the session's facts.
void DirectPlay::AnswerSearches() {
    // Without a search socket there is nothing to answer. The method takes no lock itself although
    // it reads the players and the accepting flag, so that is up to its caller.
    if (searchSocket_ < 0) return;
    for (;;) {
        // Larger than the 20 bytes of a query, so a longer datagram is not cut down to a length
        // that would pass the check below.
        std::uint8_t query[64];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        ssize_t got = recvfrom(searchSocket_, query, sizeof query, MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&from), &fromSize);
        // MSG_DONTWAIT makes this fail once no query is waiting, so one call empties the queue and
        // never blocks.
        if (got < 0) return;
        // A host closed to new players stays silent, so searchers do not list it.
        if (got != 4 + 16 || std::memcmp(query, kQueryTag, 4) != 0 ||
            std::memcmp(query + 4, application_.bytes, 16) != 0 || !accepting_)
            continue;
        // Layout, little-endian: tag at 0, session number at 4, most players at 8, current players
        // at 12, session port at 16, name length at 18, name from 19 on. EnumSessions reads these
        // same offsets.
        std::vector<std::uint8_t> answer(kAnswerTag, kAnswerTag + 4);
        PutU32(answer, sessionNumber_);
        PutU32(answer, maxPlayers_);
        PutU32(answer, static_cast<std::uint32_t>(players_.size()));
        AppendLe16(answer, port_);
        // The name is cut to one less than the limit, since the searcher drops an answer whose
        // name length reaches kSessionNameLength.
        const std::size_t nameLength =
            std::min<std::size_t>(sessionName_.size(), kSessionNameLength - 1);
        answer.push_back(static_cast<std::uint8_t>(nameLength));
        answer.insert(answer.end(), sessionName_.begin(),
                      sessionName_.begin() + static_cast<long>(nameLength));
        sendto(searchSocket_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
               fromSize);
    }
}
// Sends every query first, then gathers answers until the deadline or until the callback returns
// 0. It blocks the caller meanwhile and runs the callback on the caller's thread. The last call,
// with a null description and DPESC_TIMEDOUT, marks the end even when the callback stopped the
// search.
HRESULT DirectPlay::EnumSessions(DPSESSIONDESC* application, DWORD timeOut,
                                 EnumSessionsCallback callback, void* context, DWORD) {
    if (!application || !callback) return DPERR_INVALIDPARAMS;
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return DPERR_UNAVAILABLE;
    int yes = 1;
    // Without this option the system refuses to send to the broadcast address.
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
    std::vector<std::uint8_t> query(kQueryTag, kQueryTag + 4);
    query.insert(query.end(), application->guidSession.bytes, application->guidSession.bytes + 16);
    SearchTarget target;
    target.localNetwork = true;
    if (addressProvider_) {
        // The address is kept in address_, so later searches on this object do not ask again while
        // it still resolves.
        if (!addressKnown_ && AskSearchAddress(&address_)) addressKnown_ = true;
        if (!addressKnown_ || !ParseSearchAddress(address_, &target)) {
            // Cancelled, or no such host: nothing is found; the next search asks again.
            addressKnown_ = false;
            close(s);
            DWORD wait = timeOut;
            callback(nullptr, context, &wait, DPESC_TIMEDOUT);
            return DP_OK;
        }
    }
    std::vector<in_addr> targets;
    if (target.localNetwork) {
        in_addr loopback{};
        loopback.s_addr = htonl(INADDR_LOOPBACK);
        // Loopback is asked as well as the broadcast address, so a session hosted on this machine
        // is found too. It may then answer twice; the check on the session number below drops the
        // second answer.
        targets.push_back(loopback);
        if (!win32::IsHeadless()) {
            in_addr everyone{};
            everyone.s_addr = htonl(INADDR_BROADCAST);
            targets.push_back(everyone);
        }
    } else {
        targets.push_back(target.host);
    }
    const std::uint16_t base = BasePort();
    for (const in_addr& host : targets) {
        // Sessions sit on every second port and each search port is one above: with a base of 5000
        // the queries go to 5001, 5003 and so on up to 5019. A typed port of 5004 sends a single
        // query to 5005.
        for (int k = 0; k < kHostSlots; ++k) {
            // A port given with the address names the one session port to ask.
            const int port = target.port ? target.port + 1 : base + 2 * k + 1;
            if (target.port && k > 0) break;
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr = host;
            to.sin_port = htons(static_cast<std::uint16_t>(port));
            sendto(s, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
    }
    std::vector<FoundSession> found;
    // A fixed end time, so arriving answers do not prolong the search.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SearchLimit(timeOut));
    bool go = true;
    while (go) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) break;
        pollfd p{s, POLLIN, 0};
        // On a time-out or an interrupted wait the loop goes back to the deadline check, which
        // decides whether to go on.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        std::uint8_t answer[128];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        ssize_t got =
            recvfrom(s, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        // 19 bytes cover all fixed fields, so the reads up to offset 18 stay inside the answer and
        // the results of GetU32 need no check.
        if (got < 4 + 12 + 3 || std::memcmp(answer, kAnswerTag, 4) != 0) continue;
        FoundSession f{};
        GetU32(answer, static_cast<std::size_t>(got), 4, &f.number);
        GetU32(answer, static_cast<std::size_t>(got), 8, &f.maxPlayers);
        GetU32(answer, static_cast<std::size_t>(got), 12, &f.currentPlayers);
        f.port = ReadLe16(answer + 16);
        const std::size_t nameLength = answer[18];
        // The length byte comes from the network, so it is held against both the name limit and
        // the bytes received: a name of 5 needs at least 24 bytes.
        if (nameLength >= kSessionNameLength || 19 + nameLength > static_cast<std::size_t>(got))
            continue;
        f.name.assign(reinterpret_cast<const char*>(answer + 19), nameLength);
        // The answer carries only the port; the host's address is taken from where the datagram
        // came from.
        f.address = from.sin_addr;
        if (std::any_of(found.begin(), found.end(),
                        [&](const FoundSession& o) { return o.number == f.number; }))
            continue;
        found.push_back(f);
        DPSESSIONDESC desc{};
        desc.dwSize = sizeof desc;
        desc.guidSession = application->guidSession;
        desc.dwSession = f.number;
        desc.dwMaxPlayers = f.maxPlayers;
        desc.dwCurrentPlayers = f.currentPlayers;
        std::snprintf(desc.szSessionName, sizeof desc.szSessionName, "%s", f.name.c_str());
        DWORD wait = timeOut;
        {
            // The list is published before the callback runs, with the address and port that the
            // description below does not carry. The lock is released first, because a callback
            // that calls a method taking this non-recursive mutex would otherwise deadlock.
            std::lock_guard<std::mutex> hold(lock_);
            found_ = found;
        }
        go = callback(&desc, context, &wait, 0) != 0;
    }
    close(s);
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Stored once more for the search that found nothing: it replaces the list of an earlier
        // search with an empty one.
        found_ = found;
    }
    DWORD wait = timeOut;
    callback(nullptr, context, &wait, DPESC_TIMEDOUT);
    return DP_OK;
}

} // namespace port::dplay
