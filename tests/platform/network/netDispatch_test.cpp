// Messages from the other machines: each kind's effect, and hostile ones (wrong sender, slot,
// count, mode, length) dropped with nothing changed.
#include "netFixture.h"

#include "platform/core/deterministicRandom.h"
#include "platform/core/settings.h"
#include "port/win32/messageBox.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class NetDispatch : public NetSessionFixture {};

TEST_F(NetDispatch, HostileMessagesChangeNothing) {
    SetUpSession(3, 1); // host 100, local 101, other 102
    NetMessage settings;
    settings.kind = kNetSettings;
    settings.lobbyMode = 2;
    settings.level = 1;
    NetMessage badMode = settings;
    badMode.lobbyMode = 6;
    NetMessage ready;
    ready.kind = kNetReady;
    ready.slot = 2;
    NetMessage otherReady = ready;
    otherReady.slot = 0;
    NetMessage info;
    info.kind = kNetPlayerInfo;
    info.slot = 2;
    info.playerId = 102;
    info.team = 1;
    NetMessage forgedInfo = info;
    forgedInfo.slot = 0; // 102 speaking for the host's slot
    NetMessage start;
    start.kind = kNetStart;
    start.seed = 77;
    NetMessage reply;
    reply.kind = kNetJoinReply;
    reply.slot = 3;
    reply.team = 1;
    std::vector<uint8_t> shortFrame = FrameBytes(2, 2, {1});
    shortFrame.pop_back();
    const struct {
        uint32_t sender;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {102, FrameBytes(0, 2, {1})},                          // frame for a slot not its own
        {102, FrameBytes(6, 2, {1})},                          // slot out of range
        {102, FrameBytes(2, 2, {})},                           // no words
        {102, FrameBytes(2, 2, std::vector<uint32_t>(11, 1))}, // eleven words
        {102, FrameBytes(2, 40, {1})},                         // far from the current frame
        {999, FrameBytes(2, 2, {1})},                          // not a player of the session
        {102, shortFrame},                                     // short
        {102, Encode(settings)},                               // settings not from the host
        {100, Encode(badMode)},                                // lobby mode 6
        {102, Encode(otherReady)},                             // ready for the host's slot
        {102, Encode(forgedInfo)},
        {102, Encode(start)},                      // start not from the host
        {102, Encode(reply)},                      // reply not from the host
        {102, std::vector<uint8_t>{204, 0, 0, 0}}, // unused kind
    };
    const int32_t mode = gNetLobbyMode;
    const uint32_t seed = gRandomSeed;
    for (const auto& c : cases) {
        EXPECT_EQ(Dispatch(c.sender, c.bytes), 0);
        for (const auto& row : gNetFrameRing)
            for (const NetFrameRecord& r : row) EXPECT_EQ(r.frameNumber, 0u);
    }
    EXPECT_EQ(gNetLobbyMode, mode);
    EXPECT_EQ(gRandomSeed, seed);
    EXPECT_EQ(gLocalPlayerIndex, 1);
    EXPECT_EQ(gNetSlots[0].ready, 0);
    EXPECT_STREQ(gNetSlots[0].name, "P0");
    EXPECT_TRUE(dp->sent.empty());

    // The same messages from the right senders do take effect.
    EXPECT_EQ(Dispatch(102, FrameBytes(2, 2, {1, 2})), 1);
    EXPECT_EQ(gNetFrameRing[2][2].count, 2);
    EXPECT_EQ(Dispatch(100, Encode(settings)), 1);
    EXPECT_EQ(gNetLobbyMode, 2);
    EXPECT_EQ(Dispatch(102, Encode(ready)), 1);
    EXPECT_EQ(gNetSlots[2].ready, 1);
    EXPECT_EQ(Dispatch(100, Encode(start)), 1);
    EXPECT_EQ(gRandomSeed, 77u);
    gRandomSeed = seed;
}

TEST_F(NetDispatch, HostSeatsJoinersInAlternatingTeamsAndRefusesWhenClosed) {
    SetUpSession(1, 0);
    std::vector<int32_t> teams;
    for (uint32_t id = 201; id <= 205; ++id) {
        NetMessage join;
        join.kind = kNetJoinRequest;
        join.slot = 0xFFFF;
        join.playerId = id;
        std::strcpy(join.name, "Joiner");
        join.riderType = 3;
        join.cycleType = 4; // no such cycle in the lobby: becomes 0
        ASSERT_EQ(Dispatch(id, Encode(join)), 1);
        const int slot = int(id - 200);
        EXPECT_EQ(gNetSlots[slot].playerId, id);
        EXPECT_EQ(gNetSlots[slot].cycleType, 0);
        teams.push_back(gPlayerTeams[slot]);
    }
    EXPECT_EQ(teams, (std::vector<int32_t>{2, 1, 2, 1, 2}));
    EXPECT_EQ(gNetPlayerCount, 6);
    // Each joiner got its reply; the last one was told of the five others.
    const auto replies = dp->Of(kNetJoinReply);
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_EQ(replies.back().to, 205u);
    EXPECT_EQ(replies.back().bytes[2], 5);
    int toLast = 0;
    for (const SentMessage& m : dp->Of(kNetPlayerJoined)) toLast += m.to == 205;
    EXPECT_EQ(toLast, 5);

    // Full: the seventh is refused with slot 6.
    NetMessage join;
    join.kind = kNetJoinRequest;
    join.playerId = 206;
    dp->sent.clear();
    ASSERT_EQ(Dispatch(206, Encode(join)), 1);
    ASSERT_EQ(dp->Of(kNetJoinReply).size(), 1u);
    EXPECT_EQ(dp->Of(kNetJoinReply)[0].bytes[2], kNetRefusedSlot);
    EXPECT_EQ(gNetPlayerCount, 6);
}

TEST_F(NetDispatch, ChangingTeamShiftsTheBalanceTheNextJoinerSees) {
    SetUpSession(1, 0);
    auto joinAs = [&](uint32_t id) {
        NetMessage join;
        join.kind = kNetJoinRequest;
        join.playerId = id;
        Dispatch(id, Encode(join));
        return gPlayerTeams[id - 200];
    };
    EXPECT_EQ(joinAs(201), 2);
    gPlayerTeams[1] = 1; // the joiner went over to the home team
    EXPECT_EQ(joinAs(202), 2);
}

TEST_F(NetDispatch, RefusedJoinEndsTheWaitAtOnce) {
    SetUpSession(0, -1);
    gLocalPlayerId = 300;
    gJoinAckEvent.Reset();
    NetMessage reply;
    reply.kind = kNetJoinReply;
    reply.slot = kNetRefusedSlot;
    EXPECT_EQ(Dispatch(dp->hostId, Encode(reply)), 0);
    EXPECT_TRUE(gJoinAckEvent.Take());
    EXPECT_EQ(gLocalPlayerIndex, -1);

    // A real reply seats the local player.
    reply.slot = 2;
    reply.team = 1;
    reply.maxPlayers = 6;
    EXPECT_EQ(Dispatch(dp->hostId, Encode(reply)), 1);
    EXPECT_EQ(gLocalPlayerIndex, 2);
    EXPECT_EQ(gNetSlots[2].playerId, 300u);
    EXPECT_TRUE(gJoinAckEvent.Take());
}

// A host that answers the joiner's request for a player id with "full" is not reported as
// not responding.
TEST_F(NetDispatch, AFullSessionIsReportedAsFullNotAsSilent) {
    struct Case {
        port::dplay::HRESULT created;
        int refused;
        const char* text;
    };
    for (const Case& c :
         {Case{port::dplay::DPERR_SESSIONFULL, kNetJoinSessionFull, "Session full"},
          Case{port::dplay::DPERR_NONEWPLAYERS, kNetJoinRefusedByGame, "Session full"},
          Case{port::dplay::DPERR_TIMEOUT, kNetJoinAnswered, "Host Not Responding!!!"}}) {
        SetUpSession(0, -1);
        dp->createResult = c.created;
        int refused = -1;
        EXPECT_EQ(NetJoinSession(1234, &refused), 0);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(std::string(NetJoinFailureText(refused)).rfind(c.text, 0), 0u);
        EXPECT_EQ(gDirectPlay, nullptr) << "the session was left";
        TearDownNetSession();
    }
}

TEST_F(NetDispatch, ResendAnswersOnlyFramesAlreadySent) {
    SetUpSession(2, 0);
    gNetFrameNumber = 11;
    uint32_t f = 12;
    gNetFrameRing[0][2].count = 1;
    ASSERT_EQ(NetSendMessage(0, kNetFrame, &f), 1);
    const std::vector<uint8_t> first = dp->sent.back().bytes;
    ASSERT_EQ(first.size(), 72u);
    NetMessage resend;
    resend.kind = kNetResend;
    resend.frameNumber = 13;
    dp->sent.clear();
    EXPECT_EQ(Dispatch(101, Encode(resend)), 1);
    EXPECT_TRUE(dp->sent.empty());
    resend.frameNumber = 12;
    EXPECT_EQ(Dispatch(101, Encode(resend)), 1);
    ASSERT_EQ(dp->sent.size(), 1u);
    EXPECT_EQ(dp->sent[0].to, 101u);
    EXPECT_EQ(dp->sent[0].bytes, first);
}

TEST_F(NetDispatch, PingsAreEchoedAndTimed) {
    SetUpSession(2, 0);
    NetMessage ping;
    ping.kind = kNetPing;
    ping.playerId = 101;
    ping.pingTick = 1234;
    EXPECT_EQ(Dispatch(101, Encode(ping)), 1);
    ASSERT_EQ(dp->sent.size(), 1u);
    EXPECT_EQ(dp->sent[0].to, 101u);
    EXPECT_EQ(dp->sent[0].bytes, Encode(ping));
    // A ping naming another originator than its sender is not bounced on.
    ping.playerId = 102;
    EXPECT_EQ(Dispatch(101, Encode(ping)), 0);
    EXPECT_EQ(dp->sent.size(), 1u);
}

TEST_F(NetDispatch, PlayerLeavingTheLobbyFreesItsSlotButWithoutTheHostNobodyStarts) {
    SetUpSession(3, 1);
    gNetSlots[1].ready = 1;
    gNetSlots[2].ready = 1;
    gNetSlots[0].ready = 0;
    gStartEvent.Reset();
    port::win32::ResetShownBoxes();
    NetPlayerDeleted(102);
    EXPECT_EQ(gNetSlots[2].present, 0);
    EXPECT_EQ(gNetPlayerCount, 2);
    EXPECT_FALSE(gStartEvent.Take()); // the host is not ready yet
    NetShowPendingBoxes();
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
    // The host leaves: everybody left is ready, but joiners reach one another only through
    // the host, so nothing starts and the player is told why.
    NetPlayerDeleted(100);
    EXPECT_EQ(gNetSlots[0].present, 0);
    EXPECT_FALSE(gStartEvent.Take());
    NetApplyAllReady(); // as the wait for the others does on its timer
    EXPECT_FALSE(gStartEvent.Take());
    NetShowPendingBoxes();
    ASSERT_GE(port::win32::ShownBoxCount(), 1);
    EXPECT_EQ(port::win32::GetShownBox(0).text, "The Host has left...the game cannot be played.");
    NetPlayerDeleted(555); // nobody of the session: nothing
    EXPECT_EQ(gNetPlayerCount, 1);
}

TEST_F(NetDispatch, FailedSendIsReportedOnTheGameThread) {
    SetUpSession(2, 0);
    port::win32::ResetShownBoxes();
    dp->failSends = true;
    EXPECT_EQ(NetSendMessage(0, kNetQuit, nullptr), 0);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
    NetShowPendingBoxes();
    ASSERT_EQ(port::win32::ShownBoxCount(), 1);
    EXPECT_EQ(port::win32::GetShownBox(0).text, "DirectPlay Send error");
    EXPECT_EQ(port::win32::GetShownBox(0).caption, "Network");
}

} // namespace

namespace {

// The messages a log reports dropped: a first line counts one, a later line its number.
int CountedDrops(const std::string& log, const std::string& reason, int* lines) {
    int total = 0;
    *lines = 0;
    std::size_t at = 0;
    while ((at = log.find("network: dropped ", at)) != std::string::npos) {
        const std::size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end - at);
        at = end;
        if (line.find(reason) == std::string::npos) continue;
        ++*lines;
        total += line.rfind("network: dropped a message", 0) == 0
                     ? 1
                     : std::atoi(line.c_str() + std::strlen("network: dropped "));
    }
    return total;
}

} // namespace

// A peer that floods the host with messages it must drop costs a line at most once a second
// per sender and reason, and the lines still count every dropped message.
TEST_F(NetDispatch, AFloodOfDroppedMessagesIsCountedNotLoggedOneByOne) {
    SetUpSession(3, 0);
    NetMessage forged;
    forged.kind = kNetReady;
    forged.slot = 2; // player 101 sits in slot 1
    const std::vector<uint8_t> bytes = Encode(forged);
    const std::vector<uint8_t> junk = {0x42, 1, 2};
    constexpr int kFlood = 20000;
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFlood; ++i) {
        Dispatch(101, bytes);
        Dispatch(102, junk);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    NetReportDroppedMessages();
    const std::string log = testing::internal::GetCapturedStderr();
    // One line at once, then at most one per second of the flood, and the last count.
    const int limit = 2 + int(seconds);
    int lines = 0;
    EXPECT_EQ(CountedDrops(log, "ready state for another player's slot", &lines), kFlood);
    EXPECT_LE(lines, limit) << seconds << " s";
    EXPECT_NE(log.find("from player 101"), std::string::npos);
    int junkLines = 0;
    EXPECT_EQ(CountedDrops(log, "from player 102", &junkLines), kFlood);
    EXPECT_LE(junkLines, limit);
    EXPECT_LT(log.size(), 200u * std::size_t(2 * limit)) << log.substr(0, 400);
    EXPECT_EQ(gNetSlots[2].ready, 0);
}
