// The network-play stand-in: service providers, sessions (listed, hosted, joined), players
// with receive events, guaranteed and plain sends, and system messages, shaped after the
// calls the game makes. Built on ENet over UDP with the host relaying between joiners.
//
// Two providers: "Local Network (UDP)" finds sessions by broadcast on the local network;
// "Internet TCP/IP Connection" asks for the host's address at its first search (dialog 7300,
// "host" or "host:port" with the session's port, empty for the local network; prefilled from
// VESKER_DPLAY_ADDRESS; headless runs without scripted answers for it take that setting or
// 127.0.0.1). Sessions listen on VESKER_DPLAY_PORT (default 47624) and answer session
// searches on the port above it. Headless runs use loopback only.
// Every message is acknowledged and sent again by the transport when lost (plain ones on a
// channel of their own), so a lost datagram costs about one round trip.
// A packet that breaks the rules between stand-ins (empty, short, oversized, of an unknown
// kind, or naming a player that is not the sender's) is refused at the door and counted; the
// log gets one line per machine and reason at most once a second. A host drops a connection
// that has not asked for its player within seconds, and tells a connection it has no place
// for that the session is full.
// Test settings: VESKER_DPLAY_DROP (0..1) loses that share of the datagrams arriving at each
// end, as a lossy line does; VESKER_DPLAY_ENUM_MS caps how long a session search waits.
#pragma once

#include "port/win32/com.h"
#include "port/win32/sync.h"
#include "port/win32/types.h"

#include <cstdint>

namespace port::dplay {

using win32::BOOL;
using win32::DWORD;
using win32::GUID;
using win32::HANDLE;
using win32::HRESULT;
using DPID = std::uint32_t;

inline constexpr HRESULT DP_OK = 0;
// Failures carry the network facility, as the original results do.
constexpr HRESULT MakeResult(unsigned code) {
    return static_cast<HRESULT>(0x88770000u | code);
}
inline constexpr HRESULT DPERR_GENERIC = win32::E_FAIL;
inline constexpr HRESULT DPERR_INVALIDPARAMS = win32::E_INVALIDARG;
inline constexpr HRESULT DPERR_OUTOFMEMORY = win32::E_OUTOFMEMORY;
inline constexpr HRESULT DPERR_ALREADYINITIALIZED = MakeResult(5);
inline constexpr HRESULT DPERR_BUFFERTOOSMALL = MakeResult(30);
inline constexpr HRESULT DPERR_CANTCREATEPLAYER = MakeResult(70);
inline constexpr HRESULT DPERR_INVALIDPLAYER = MakeResult(150);
inline constexpr HRESULT DPERR_NOCONNECTION = MakeResult(170);
inline constexpr HRESULT DPERR_NOMESSAGES = MakeResult(190);
inline constexpr HRESULT DPERR_NOSESSIONS = MakeResult(200);
inline constexpr HRESULT DPERR_UNAVAILABLE = MakeResult(270);
inline constexpr HRESULT DPERR_TIMEOUT = MakeResult(280);
inline constexpr HRESULT DPERR_SENDTOOBIG = MakeResult(300);
// A join refused by the host: no free place, or the host takes no new players.
inline constexpr HRESULT DPERR_SESSIONFULL = MakeResult(310);
inline constexpr HRESULT DPERR_NONEWPLAYERS = MakeResult(320);

// Session description flags and session-search flags.
inline constexpr DWORD DPOPEN_OPENSESSION = 1;
inline constexpr DWORD DPOPEN_CREATESESSION = 2;
inline constexpr DWORD DPENUMSESSIONS_AVAILABLE = 1;
// The search callback's final call.
inline constexpr DWORD DPESC_TIMEDOUT = 1;
inline constexpr DWORD DPSEND_GUARANTEED = 1;
inline constexpr DWORD DPRECEIVE_ALL = 1;

// System messages (sender 0): a 32-bit type, then the player id.
inline constexpr DWORD DPSYS_ADDPLAYER = 3;
inline constexpr DWORD DPSYS_DELETEPLAYER = 5;

inline constexpr int kSessionNameLength = 32;
// The largest message a player of the game sends (its chat line); a send of more fails and a
// packet carrying more is refused.
inline constexpr int kMaxMessageBytes = 130;

struct DPSESSIONDESC {
    DWORD dwSize;
    GUID guidSession; // the application
    DWORD dwSession;  // the session number a search reports and a join names
    DWORD dwMaxPlayers;
    DWORD dwCurrentPlayers;
    DWORD dwFlags;
    char szSessionName[kSessionNameLength];
};

using EnumProvidersCallback = BOOL (*)(GUID* provider, const char* name, DWORD major, DWORD minor,
                                       void* context);
using EnumSessionsCallback = BOOL (*)(DPSESSIONDESC* session, void* context, DWORD* timeOut,
                                      DWORD flags);

class IDirectPlay : public win32::Unknown {
public:
    // Leaves the session: local players are deleted for the others; a host ends it.
    virtual HRESULT Close() = 0;
    // A local player; the event is set whenever a message for it waits.
    virtual HRESULT CreatePlayer(DPID* player, const char* shortName, const char* formalName,
                                 HANDLE* receiveEvent) = 0;
    virtual HRESULT DestroyPlayer(DPID player) = 0;
    // The host lets new players in (1) or refuses them and stops being listed (0).
    virtual HRESULT EnableNewPlayers(BOOL enable) = 0;
    // Lists the sessions of the application found within timeOut ms, one callback each
    // (stopping when it returns 0), then one final call with DPESC_TIMEDOUT. Synchronous.
    virtual HRESULT EnumSessions(DPSESSIONDESC* application, DWORD timeOut,
                                 EnumSessionsCallback callback, void* context, DWORD flags) = 0;
    // Hosts (DPOPEN_CREATESESSION) or joins a listed session (DPOPEN_OPENSESSION).
    // CreatePlayer on a joining object asks the host for an id: DPERR_SESSIONFULL or
    // DPERR_NONEWPLAYERS when the host refuses, DPERR_TIMEOUT when it does not answer.
    virtual HRESULT Open(DPSESSIONDESC* session) = 0;
    // Takes the oldest waiting message: sender (0 for system messages), receiver, bytes.
    // DPERR_NOMESSAGES when none waits; DPERR_BUFFERTOOSMALL with the size needed, the
    // message then being dropped.
    virtual HRESULT Receive(DPID* from, DPID* to, DWORD flags, void* data, DWORD* size) = 0;
    // To one player, or to every other player when to is 0.
    virtual HRESULT Send(DPID from, DPID to, DWORD flags, const void* data, DWORD size) = 0;
    // 1 when the player is the first one made on the hosting machine, so that messages only
    // a host may send can be checked before the game knows the host's slot.
    virtual BOOL IsSessionHost(DPID player) = 0;
};

// Waits up to milliseconds of real time (also while a test clock runs) for a receive event;
// 1 when it is set. The event stays set while messages wait.
BOOL WaitForReceiveEvent(HANDLE event, DWORD milliseconds);

HRESULT EnumerateDirectPlayProviders(EnumProvidersCallback callback, void* context);
HRESULT CreateDirectPlayObject(const GUID* provider, IDirectPlay** object, void* outer);

// Objects alive (leak checks in tests).
int LiveDirectPlayObjects();
// Packets refused at the door and messages dropped for too small a buffer, in this process.
int RefusedPackets();

} // namespace port::dplay
