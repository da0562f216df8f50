// A session without a network: a DirectPlay object that records what the game sends, a
// chosen host player, and the slots set up as a session would have them.
#pragma once

#include "platform/network/netLobby.h"
#include "platform/network/netSession.h"
#include "port/dplay/dplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// One Send call as the game made it. The bytes are a copy, so they stay valid when the sender
// reuses its buffer.
struct SentMessage {
    uint32_t from;
    uint32_t to;
    uint32_t flags;
    std::vector<uint8_t> bytes;
};

class RecordingDirectPlay final : public port::dplay::IDirectPlay {
public:
    port::dplay::HRESULT Close() override { return 0; }
    port::dplay::HRESULT CreatePlayer(port::dplay::DPID* id, const char*, const char*,
                                      port::dplay::HANDLE* event) override {
        // A refusal returns before the id is written, so the caller's variable keeps its old
        // value.
        if (createResult != 0) return createResult;
        *id = nextId++;
        if (event) *event = nullptr;
        return 0;
    }
    port::dplay::HRESULT DestroyPlayer(port::dplay::DPID) override { return 0; }
    port::dplay::HRESULT EnableNewPlayers(port::dplay::BOOL on) override {
        accepting = on;
        return 0;
    }
    port::dplay::HRESULT EnumSessions(port::dplay::DPSESSIONDESC*, port::dplay::DWORD,
                                      port::dplay::EnumSessionsCallback callback, void* context,
                                      port::dplay::DWORD) override {
        port::dplay::DWORD wait = 0;
        // Reports a search that timed out with no session found. The callback's answer is ignored,
        // so there is exactly one round even if it asks to go on.
        callback(nullptr, context, &wait, port::dplay::DPESC_TIMEDOUT);
        return 0;
    }
    port::dplay::HRESULT Open(port::dplay::DPSESSIONDESC*) override { return 0; }
    port::dplay::HRESULT Receive(port::dplay::DPID*, port::dplay::DPID*, port::dplay::DWORD, void*,
                                 port::dplay::DWORD*) override {
        // The queue always looks empty; tests hand messages over with Dispatch instead.
        return port::dplay::DPERR_NOMESSAGES;
    }
    port::dplay::HRESULT Send(port::dplay::DPID from, port::dplay::DPID to,
                              port::dplay::DWORD flags, const void* data,
                              port::dplay::DWORD size) override {
        // A failed send is not recorded, so sent holds only what got through.
        if (failSends) return port::dplay::DPERR_GENERIC;
        const auto* b = static_cast<const uint8_t*>(data);
        sent.push_back({from, to, flags, std::vector<uint8_t>(b, b + size)});
        return 0;
    }
    port::dplay::BOOL IsSessionHost(port::dplay::DPID id) override { return id == hostId; }

    // The sent messages of one kind.
    std::vector<SentMessage> Of(uint8_t kind) const {
        // The first byte of a message is its kind. The result holds copies, so clearing sent
        // afterwards does not affect it.
        std::vector<SentMessage> out;
        for (const SentMessage& m : sent)
            if (!m.bytes.empty() && m.bytes[0] == kind) out.push_back(m);
        return out;
    }

    std::vector<SentMessage> sent;
    // Matches the player that SetUpNetSession puts in slot 0; the host checks go by this id and
    // not by the slot.
    uint32_t hostId = 100;
    // Starts well away from the ids 100, 101 and so on of the seated players.
    uint32_t nextId = 500;
    bool failSends = false;
    port::dplay::BOOL accepting = 0;
    port::dplay::HRESULT createResult = 0; // what CreatePlayer answers (0: an id)
};

// Players 100 (host, slot 0), 101, 102 ... in slots 0..count-1; the local one in `local`.
inline RecordingDirectPlay* SetUpNetSession(int count, int local) {
    // Owned through gDirectPlay and given up with Release in TearDownNetSession. The returned
    // pointer is only for looking inside and must not be used after that.
    auto* dp = new RecordingDirectPlay;
    gDirectPlay = dp;
    for (NetPlayerSlot& s : gNetSlots) s = NetPlayerSlot{};
    for (int s = 0; s < count; ++s) {
        gNetSlots[s].present = 1;
        gNetSlots[s].inMatch = 1;
        gNetSlots[s].playerId = 100 + uint32_t(s);
        std::snprintf(gNetSlots[s].name, sizeof gNetSlots[s].name, "P%d", s);
        gNetSlots[s].input.slot = int16_t(s);
        // Even slots get team 1 and odd slots team 2, so three players are split two to one.
        gPlayerTeams[s] = s % 2 ? 2 : 1;
    }
    gLocalPlayerIndex = local;
    // With local -1, a player not yet seated, the unsigned sum wraps to 99, which belongs to no
    // slot.
    gLocalPlayerId = 100 + uint32_t(local);
    if (local >= 0) NetSetLocalName(gNetSlots[local].name);
    gNetPlayerCount = count;
    gNetMaxPlayers = kMaxNetPlayers;
    gNetSessionOpen = 0; // no receive thread: the tests dispatch by hand
    gNetworkPlay = 1;
    gNetAcceptingPlayers = 1;
    NetResetLockstep();
    return dp;
}

inline void TearDownNetSession() {
    gLobbyDialog = nullptr;
    // Null when the game has already left the session, as after a failed join. This also lets a
    // test tear down by itself before the fixture does so again.
    if (gDirectPlay) gDirectPlay->Release();
    gDirectPlay = nullptr;
    for (NetPlayerSlot& s : gNetSlots) s = NetPlayerSlot{};
    gLocalPlayerIndex = -1;
    gLocalPlayerId = 0;
    gNetPlayerCount = 0;
    gNetworkPlay = 0;
    gTeamPlay = 0;
    NetResetLockstep();
    // Drops hooks a test may have set, so that they are not called in the next one.
    NetSetInputHooks(nullptr, nullptr);
}

class NetSessionFixture : public ::testing::Test {
protected:
    void SetUpSession(int count, int local) { dp = SetUpNetSession(count, local); }
    void TearDown() override { TearDownNetSession(); }
    RecordingDirectPlay* dp = nullptr;
};

inline std::vector<uint8_t> Encode(const NetMessage& m) {
    uint8_t bytes[kNetLargestMessage];
    // The buffer fits the largest message, but only the encoded length is returned, since the
    // receiver is given that length too.
    const int size = NetEncodeMessage(m, bytes);
    return std::vector<uint8_t>(bytes, bytes + size);
}

inline std::vector<uint8_t> FrameBytes(uint16_t slot, uint32_t frame, std::vector<uint32_t> words,
                                       int32_t tick = 0, float y = 0.0f) {
    NetFrameRecord r;
    r.kind = kNetFrame;
    r.slot = slot;
    // Takes the full number of words even above ten, while the loop below copies ten at most.
    // Eleven words thus make a message that claims 11 without writing past the array.
    r.count = uint16_t(words.size());
    for (std::size_t i = 0; i < words.size() && i < 10; ++i) r.words[i] = words[i];
    r.frameNumber = frame;
    r.tick = tick;
    r.y = y;
    // A frame has the same 72 bytes however many words it carries; a test that wants a short one
    // cuts the result.
    std::vector<uint8_t> bytes(72);
    NetEncodeFrame(r, bytes.data());
    return bytes;
}

inline int Dispatch(uint32_t sender, const std::vector<uint8_t>& bytes) {
    // Passes the vector's real length, so a frame cut to 71 bytes arrives as 71. The result is 1
    // for a message acted on and 0 for one dropped or a refused join.
    return NetDispatchMessage(sender, bytes.data(), uint32_t(bytes.size()));
}
