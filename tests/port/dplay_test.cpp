// The network-play stand-in on loopback: sessions found, hosted and joined, messages to
// one player and to all, system messages when players go, and the drop setting.
#include "port/dplay/dplay.h"
#include "support/portBlock.h"

#include "port/win32/dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace port::dplay;

namespace {

constexpr GUID kApplication = {{0x7a, 0x3c, 0x4b, 0x40, 0xd7, 0x24, 0x11, 0xcf, 0xbf, 0x12, 0x00,
                                0x00, 0xc0, 0x98, 0x09, 0x9f}};

struct ProviderList {
    std::vector<GUID> guids;
    std::vector<std::string> names;
};

BOOL AddProvider(GUID* guid, const char* name, DWORD, DWORD, void* context) {
    auto* list = static_cast<ProviderList*>(context);
    list->guids.push_back(*guid);
    list->names.push_back(name);
    return 1;
}

struct SessionList {
    std::vector<DPSESSIONDESC> sessions;
    int timeOutCalls = 0;
};

BOOL AddSession(DPSESSIONDESC* session, void* context, DWORD*, DWORD flags) {
    auto* list = static_cast<SessionList*>(context);
    if (flags & DPESC_TIMEDOUT) {
        ++list->timeOutCalls;
        return 0;
    }
    list->sessions.push_back(*session);
    return 1;
}

class DirectPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = testsupport::UseOwnPortBlock();
        ASSERT_NE(port, 0) << "no free block of test ports";
        setenv("VESKER_DPLAY_ENUM_MS", "400", 1);
        ProviderList providers;
        ASSERT_EQ(EnumerateDirectPlayProviders(AddProvider, &providers), DP_OK);
        ASSERT_EQ(providers.guids.size(), 2u);
        local = providers.guids[0];
        byAddress = providers.guids[1];
    }
    void TearDown() override {
        for (IDirectPlay* o : objects) o->Release();
        EXPECT_EQ(LiveDirectPlayObjects(), 0);
        unsetenv("VESKER_DPLAY_DROP");
    }

    IDirectPlay* Make(const GUID* provider = nullptr) {
        IDirectPlay* o = nullptr;
        EXPECT_EQ(CreateDirectPlayObject(provider ? provider : &local, &o, nullptr), DP_OK);
        objects.push_back(o);
        return o;
    }

    DPSESSIONDESC Description(DWORD flags, DWORD number = 0) {
        DPSESSIONDESC d{};
        d.dwSize = sizeof d;
        d.guidSession = kApplication;
        d.dwSession = number;
        d.dwMaxPlayers = 6;
        d.dwFlags = flags;
        std::snprintf(d.szSessionName, sizeof d.szSessionName, "Ann's Game");
        return d;
    }

    // Hosts a session with one player.
    IDirectPlay* Host(DPID* id, HANDLE* event) {
        IDirectPlay* host = Make();
        DPSESSIONDESC d = Description(DPOPEN_CREATESESSION);
        EXPECT_EQ(host->Open(&d), DP_OK);
        EXPECT_EQ(host->CreatePlayer(id, "Ann", "Tarnwick", event), DP_OK);
        return host;
    }

    // Finds the session and joins it with one player.
    IDirectPlay* Join(DPID* id, HANDLE* event) {
        IDirectPlay* joiner = Make();
        SessionList list;
        DPSESSIONDESC app = Description(DPOPEN_OPENSESSION);
        EXPECT_EQ(joiner->EnumSessions(&app, 5000, AddSession, &list, DPENUMSESSIONS_AVAILABLE),
                  DP_OK);
        EXPECT_EQ(list.timeOutCalls, 1);
        if (list.sessions.size() != 1) {
            ADD_FAILURE() << "sessions found: " << list.sessions.size();
            return joiner;
        }
        EXPECT_STREQ(list.sessions[0].szSessionName, "Ann's Game");
        DPSESSIONDESC d = Description(DPOPEN_OPENSESSION, list.sessions[0].dwSession);
        EXPECT_EQ(joiner->Open(&d), DP_OK);
        EXPECT_EQ(joiner->CreatePlayer(id, "Bob", "Tarnwick", event), DP_OK);
        return joiner;
    }

    // The next message for the object's player, waiting for its event; empty on time-out.
    std::string Next(IDirectPlay* o, HANDLE event, DPID* from, DWORD waitMs = 3000) {
        char buffer[256];
        for (int tries = 0; tries < 2; ++tries) {
            DWORD size = sizeof buffer;
            DPID to = 0;
            if (o->Receive(from, &to, DPRECEIVE_ALL, buffer, &size) == DP_OK)
                return std::string(buffer, size);
            port::win32::WaitForSingleObject(event, waitMs);
        }
        return "";
    }

    // Skips system messages about players coming.
    std::string NextData(IDirectPlay* o, HANDLE event, DPID* from, DWORD waitMs = 3000) {
        for (;;) {
            std::string m = Next(o, event, from, waitMs);
            if (m.empty() || *from != 0) return m;
            DWORD type = 0;
            std::memcpy(&type, m.data(), 4);
            if (type != DPSYS_ADDPLAYER) return m;
        }
    }

    // The sessions a search of the object finds.
    SessionList Search(IDirectPlay* o) {
        SessionList list;
        DPSESSIONDESC app = Description(DPOPEN_OPENSESSION);
        EXPECT_EQ(o->EnumSessions(&app, 5000, AddSession, &list, DPENUMSESSIONS_AVAILABLE), DP_OK);
        EXPECT_EQ(list.timeOutCalls, 1);
        return list;
    }

    int port = 0;
    GUID local{}, byAddress{};
    std::vector<IDirectPlay*> objects;
};

TEST_F(DirectPlayTest, UnknownProviderIsRefused) {
    GUID none{};
    IDirectPlay* o = reinterpret_cast<IDirectPlay*>(1);
    EXPECT_EQ(CreateDirectPlayObject(&none, &o, nullptr), DPERR_UNAVAILABLE);
    EXPECT_EQ(o, nullptr);
}

TEST_F(DirectPlayTest, ThreePlayersExchangeMessagesAndSeeAPlayerLeave) {
    DPID hostId = 0, bobId = 0, cyId = 0;
    HANDLE hostEvent = nullptr, bobEvent = nullptr, cyEvent = nullptr;
    IDirectPlay* host = Host(&hostId, &hostEvent);
    IDirectPlay* bob = Join(&bobId, &bobEvent);
    IDirectPlay* cy = Join(&cyId, &cyEvent);
    ASSERT_NE(bobId, 0u);
    ASSERT_NE(cyId, 0u);
    EXPECT_NE(bobId, hostId);
    EXPECT_NE(cyId, bobId);

    // To everybody: both others get it once, with the sender's id.
    ASSERT_EQ(bob->Send(bobId, 0, DPSEND_GUARANTEED, "hello all", 9), DP_OK);
    DPID from = 0;
    EXPECT_EQ(NextData(host, hostEvent, &from), "hello all");
    EXPECT_EQ(from, bobId);
    EXPECT_EQ(NextData(cy, cyEvent, &from), "hello all");
    EXPECT_EQ(from, bobId);
    // To one player through the host.
    ASSERT_EQ(cy->Send(cyId, bobId, DPSEND_GUARANTEED, "just you", 8), DP_OK);
    EXPECT_EQ(NextData(bob, bobEvent, &from), "just you");
    EXPECT_EQ(from, cyId);
    // A buffer too small says how much was needed; that message is dropped, never left at
    // the head in front of the next one.
    ASSERT_EQ(host->Send(hostId, cyId, DPSEND_GUARANTEED, "0123456789", 10), DP_OK);
    ASSERT_EQ(host->Send(hostId, cyId, DPSEND_GUARANTEED, "next", 4), DP_OK);
    port::win32::WaitForSingleObject(cyEvent, 3000);
    char tiny[4];
    DWORD size = sizeof tiny;
    DPID to = 0;
    const int refusedBefore = RefusedPackets();
    EXPECT_EQ(cy->Receive(&from, &to, DPRECEIVE_ALL, tiny, &size), DPERR_BUFFERTOOSMALL);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(RefusedPackets(), refusedBefore + 1);
    EXPECT_EQ(NextData(cy, cyEvent, &from), "next");
    // Nothing larger than the largest message of the game goes out, and nothing empty.
    std::vector<char> big(kMaxMessageBytes + 1, 'x');
    EXPECT_EQ(bob->Send(bobId, 0, 0, big.data(), DWORD(big.size())), DPERR_SENDTOOBIG);
    EXPECT_EQ(bob->Send(bobId, 0, 0, "", 0), DPERR_INVALIDPARAMS);
    // Nobody sends in another player's name.
    EXPECT_EQ(bob->Send(cyId, 0, DPSEND_GUARANTEED, "x", 1), DPERR_INVALIDPLAYER);

    // Cy leaves: the others get "player deleted" with Cy's id.
    ASSERT_EQ(cy->Close(), DP_OK);
    for (auto [o, e] : {std::pair{host, hostEvent}, std::pair{bob, bobEvent}}) {
        std::string m = NextData(o, e, &from);
        ASSERT_EQ(m.size(), 8u);
        EXPECT_EQ(from, 0u);
        DWORD type = 0, id = 0;
        std::memcpy(&type, m.data(), 4);
        std::memcpy(&id, m.data() + 4, 4);
        EXPECT_EQ(type, DPSYS_DELETEPLAYER);
        EXPECT_EQ(id, cyId);
    }
    DWORD none = sizeof tiny;
    EXPECT_EQ(host->Receive(&from, &to, DPRECEIVE_ALL, tiny, &none), DPERR_NOMESSAGES);
}

TEST_F(DirectPlayTest, AClosedDoorHidesTheSessionAndRefusesPlayers) {
    DPID hostId = 0, bobId = 0;
    HANDLE hostEvent = nullptr, bobEvent = nullptr;
    IDirectPlay* host = Host(&hostId, &hostEvent);
    Join(&bobId, &bobEvent);
    ASSERT_NE(bobId, 0u);
    ASSERT_EQ(host->EnableNewPlayers(0), DP_OK);
    IDirectPlay* late = Make();
    SessionList list;
    DPSESSIONDESC app = Description(DPOPEN_OPENSESSION);
    ASSERT_EQ(late->EnumSessions(&app, 5000, AddSession, &list, DPENUMSESSIONS_AVAILABLE), DP_OK);
    EXPECT_TRUE(list.sessions.empty());
    EXPECT_EQ(list.timeOutCalls, 1);
    DPSESSIONDESC d = Description(DPOPEN_OPENSESSION, 12345);
    EXPECT_EQ(late->Open(&d), DPERR_NOSESSIONS);
}

// A lossy line: a third of the datagrams arriving at either end are lost, acknowledgements
// and the join included. The transport sends each lost one again, so every message, plain or
// guaranteed, arrives, in the order sent on its kind's channel.
TEST_F(DirectPlayTest, OnALossyLineEveryMessageStillArrivesInOrder) {
    setenv("VESKER_DPLAY_DROP", "0.33", 1);
    DPID hostId = 0, bobId = 0;
    HANDLE hostEvent = nullptr, bobEvent = nullptr;
    IDirectPlay* host = Host(&hostId, &hostEvent);
    IDirectPlay* bob = Join(&bobId, &bobEvent);
    ASSERT_NE(bobId, 0u);
    std::vector<std::string> plain, sure;
    for (int i = 0; i < 40; ++i) {
        const std::string text = "plain " + std::to_string(i);
        ASSERT_EQ(bob->Send(bobId, 0, 0, text.data(), DWORD(text.size())), DP_OK);
        plain.push_back(text);
        if (i % 8 == 0) {
            const std::string g = "sure " + std::to_string(i);
            ASSERT_EQ(bob->Send(bobId, 0, DPSEND_GUARANTEED, g.data(), DWORD(g.size())), DP_OK);
            sure.push_back(g);
        }
    }
    std::vector<std::string> gotPlain, gotSure;
    DPID from = 0;
    while (gotPlain.size() + gotSure.size() < plain.size() + sure.size()) {
        const std::string m = NextData(host, hostEvent, &from, 10000);
        if (m.empty()) break;
        (m.rfind("plain", 0) == 0 ? gotPlain : gotSure).push_back(m);
    }
    EXPECT_EQ(gotPlain, plain);
    EXPECT_EQ(gotSure, sure);
}

} // namespace

// The address provider asks for the host at its first search (name:port naming the session's
// port) and keeps the answer; a cancelled or wrong answer finds nothing.
TEST_F(DirectPlayTest, TheAddressProviderAsksForTheHostAtItsFirstSearch) {
    DPID hostId = 0;
    HANDLE hostEvent = nullptr;
    Host(&hostId, &hostEvent);
    const std::string at = "localhost:" + std::to_string(port);
    const std::string wrong = "localhost:" + std::to_string(port + 10);
    port::win32::SetDialogScript(
        ("7300:edit 1001=" + at + ";click 1/7300:click 2/7300:edit 1001=" + wrong + ";click 1")
            .c_str());
    IDirectPlay* asking = Make(&byAddress);
    SessionList first = Search(asking);
    ASSERT_EQ(first.sessions.size(), 1u);
    EXPECT_STREQ(first.sessions[0].szSessionName, "Ann's Game");
    // Asked once: the next search goes to the same host without a dialog (the next answer,
    // the cancel, is left for the next object).
    EXPECT_EQ(Search(asking).sessions.size(), 1u);
    EXPECT_TRUE(Search(Make(&byAddress)).sessions.empty()) << "cancelled";
    EXPECT_TRUE(Search(Make(&byAddress)).sessions.empty()) << "no session at that port";
    EXPECT_FALSE(port::win32::DialogScriptAnswers(7300)) << "three dialogs, three answers";
    port::win32::SetDialogScript(nullptr);
}
