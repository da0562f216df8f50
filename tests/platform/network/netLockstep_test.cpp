// The lockstep on one machine with its peers' frames handed in: pacing, gathering, the
// hand-out of words, the start latch, the agreement check, leaves named by the host and the
// computer riders' target draw.
#include "netFixture.h"

#include "platform/worldServices.h"
#include "port/win32/messageBox.h"

namespace {

// The input ring as a test drives it: words waiting and the words read.
int gWaiting = 0;
int gWaitingAsked = 0;
int gGrowEvery = 0;
int gGrowLeft = 0; // words the poller still adds, one every gGrowEvery questions
uint32_t gNextWord = 1;

int Waiting() {
    ++gWaitingAsked;
    if (gGrowEvery && gGrowLeft > 0 && gWaitingAsked % gGrowEvery == 0) {
        ++gWaiting;
        --gGrowLeft;
    }
    return gWaiting;
}

uint32_t Read() {
    if (gWaiting > 0) --gWaiting;
    return gNextWord++;
}

class NetLockstep : public NetSessionFixture {
protected:
    void SetUp() override {
        gWaiting = gWaitingAsked = gGrowEvery = 0;
        gNextWord = 1;
        NetSetInputHooks(Waiting, Read);
        gTickCount = 0;
        port::win32::ResetShownBoxes();
    }
    // The peer in slot 1 has sent frame f already.
    void PeerFrame(uint32_t f, std::vector<uint32_t> words, int32_t tick = 0) {
        ASSERT_EQ(Dispatch(101, FrameBytes(1, f, std::move(words), tick)), 1);
    }
};

TEST_F(NetLockstep, ExchangeTakesTheLargestCountAndHandsOutRepeatingTheLast) {
    SetUpSession(2, 0);
    PeerFrame(2, {0x10, 0x20, 0x30});
    gWaiting = 0; // one word only: the read repeats the last when the ring is empty
    EXPECT_EQ(NetExchangeFrame(), 3);
    EXPECT_EQ(gNetFrameRing[0][2].count, 1);
    EXPECT_EQ(gNetFrameRing[0][2].frameNumber, 2u);
    ASSERT_EQ(dp->Of(kNetFrame).size(), 1u);
    std::vector<uint32_t> remote;
    for (int i = 0; i < 5; ++i) {
        const uint32_t local = NetApplyFrameWords(1);
        EXPECT_EQ(local, 1u);
        remote.push_back(gNetSlots[1].input.receivedWord);
    }
    EXPECT_EQ(remote, (std::vector<uint32_t>{0x10, 0x20, 0x30, 0x30, 0x30}));
    // Before the start every word is 0.
    gNetWordIndex = 0;
    EXPECT_EQ(NetApplyFrameWords(0), 0u);
    EXPECT_EQ(gNetSlots[1].input.receivedWord, 0u);
}

TEST_F(NetLockstep, PacingWaitsForThreeQuartersOfTheLastCount) {
    SetUpSession(2, 0);
    // Last frame used 4 words: the next waits until 3 are polled.
    gNetFrameWordCount = 4;
    gWaiting = 0;
    gGrowEvery = 2;
    gGrowLeft = 3;
    PeerFrame(2, {1});
    NetExchangeFrame();
    EXPECT_EQ(gNetFrameRing[0][2].count, 3);
    EXPECT_GE(gWaitingAsked, 6);
    // Last count 1: 3 x 1 / 4 is 0, no wait; one word is gathered at once.
    gNetFrameWordCount = 1;
    gWaiting = 0;
    gGrowEvery = 0;
    gWaitingAsked = 0;
    PeerFrame(3, {1});
    NetExchangeFrame();
    EXPECT_EQ(gNetFrameRing[0][3].count, 1);
    EXPECT_LE(gWaitingAsked, 2);
}

TEST_F(NetLockstep, GatherStopsAtTenWords) {
    SetUpSession(2, 0);
    gWaiting = 25;
    PeerFrame(2, {1});
    EXPECT_EQ(NetExchangeFrame(), 10);
    EXPECT_EQ(gNetFrameRing[0][2].count, 10);
}

TEST_F(NetLockstep, StartLatchesWhenEveryFrameCarriesTheStart) {
    SetUpSession(2, 0);
    NetSignalStartReady();
    PeerFrame(2, {1});
    NetExchangeFrame();
    NetApplyFrameWords(0);
    EXPECT_EQ(gNetStartLatched, 0);
    NetFrameRecord r;
    std::vector<uint8_t> bytes = FrameBytes(1, 3, {1});
    bytes[48] = 1; // the peer's start flag
    ASSERT_EQ(Dispatch(101, bytes), 1);
    NetExchangeFrame();
    NetApplyFrameWords(0);
    EXPECT_EQ(gNetStartLatched, 1);
}

TEST_F(NetLockstep, TickDifferenceEndsTheMatchWithTheErrorAtTheFrameThatNamesIt) {
    SetUpSession(2, 0);
    PeerFrame(2, {1}, 5);
    EXPECT_EQ(NetExchangeFrame(), 1);
    EXPECT_EQ(gNetMatchOver, 0);
    PeerFrame(3, {1}, 7);
    EXPECT_EQ(NetExchangeFrame(), 0);
    EXPECT_EQ(gNetMatchOver, 1);
    ASSERT_GE(port::win32::ShownBoxCount(), 1);
    EXPECT_EQ(port::win32::GetShownBox(0).caption, "Multiplayer Error!");
    EXPECT_EQ(port::win32::GetShownBox(0).text.rfind("Player 1\nSimTime 7 to 0\n", 0), 0u);
    EXPECT_TRUE(dp->Of(kNetQuit).empty());
    // From then on no waiting and no more lockstep ticks.
    EXPECT_EQ(NetExchangeFrame(), 0);
}

// A difference found in the frame that ends the match cannot wait for the next frame: its
// box shows at once.
TEST_F(NetLockstep, ADifferenceInTheClosingFrameIsShownThere) {
    SetUpSession(2, 0);
    std::vector<uint8_t> bytes = FrameBytes(1, 2, {1}, 9);
    bytes[1] = 1;
    ASSERT_EQ(Dispatch(101, bytes), 1);
    EXPECT_EQ(NetExchangeFrame(), 0);
    EXPECT_EQ(gNetMatchOver, 1);
    // The error box, then the internal-error report.
    ASSERT_EQ(port::win32::ShownBoxCount(), 2);
    EXPECT_EQ(port::win32::GetShownBox(0).text.rfind("Player 1\nSimTime 9 to 0\n", 0), 0u);
}

// Only the host's frame stops the match for riders out of step. A joiner that names another
// player without a disagreement anyone else sees is ignored (and logged), on the host and on
// every other joiner alike; a player naming itself is taken up by the host's next frame.
TEST_F(NetLockstep, OnlyTheHostNamesRidersOutOfStepAndFalseClaimsAreIgnored) {
    const auto claim = [](uint16_t slot, uint32_t frame, uint8_t named) {
        std::vector<uint8_t> bytes = FrameBytes(slot, frame, {1});
        bytes[1] = uint8_t(named << 1);
        return bytes;
    };
    for (int local : {0, 1}) {
        SCOPED_TRACE(local);
        TearDownNetSession();
        SetUpSession(3, local); // host 0; slot 2 is the liar; slot 1 or the host is honest
        port::win32::ResetShownBoxes();
        for (uint32_t f = 2; f <= 4; ++f) {
            for (uint16_t s = 0; s < 3; ++s) {
                if (s == local) continue;
                // Slot 2 names slot 1 and then the host, whose frames agree with every world.
                const uint8_t named = s == 2 ? uint8_t(f == 3 ? 1u << 1 : 1u << 0) : 0;
                ASSERT_EQ(Dispatch(100 + s, claim(s, f, named)), 1);
            }
            EXPECT_EQ(NetExchangeFrame(), 1) << "frame " << f;
            EXPECT_EQ(gNetMatchOver, 0) << "frame " << f;
        }
        EXPECT_EQ(port::win32::ShownBoxCount(), 0);
        EXPECT_EQ(gNetFrameRing[local][4 % kNetRingLength].outOfStep, 0) << "nobody named";
    }

    // Slot 2 names itself at frame 2: the host names it in its frame 3, which stops the
    // match there with the box about slot 2.
    TearDownNetSession();
    SetUpSession(3, 0);
    port::win32::ResetShownBoxes();
    ASSERT_EQ(Dispatch(101, FrameBytes(1, 2, {1})), 1);
    ASSERT_EQ(Dispatch(102, claim(2, 2, 1u << 2)), 1);
    EXPECT_EQ(NetExchangeFrame(), 1);
    EXPECT_EQ(gNetMatchOver, 0);
    ASSERT_EQ(Dispatch(101, FrameBytes(1, 3, {1})), 1);
    ASSERT_EQ(Dispatch(102, FrameBytes(2, 3, {1})), 1);
    EXPECT_EQ(NetExchangeFrame(), 0);
    EXPECT_EQ(gNetFrameRing[0][3].outOfStep, 1u << 2);
    EXPECT_EQ(gNetMatchOver, 1);
    ASSERT_GE(port::win32::ShownBoxCount(), 1);
    EXPECT_EQ(port::win32::GetShownBox(0).text.rfind("Player 2\n", 0), 0u);

    // On a joiner, the host's frame naming a player stops the match at that frame.
    TearDownNetSession();
    SetUpSession(3, 2);
    port::win32::ResetShownBoxes();
    ASSERT_EQ(Dispatch(100, claim(0, 2, 1u << 1)), 1);
    ASSERT_EQ(Dispatch(101, FrameBytes(1, 2, {1})), 1);
    EXPECT_EQ(NetExchangeFrame(), 0);
    EXPECT_EQ(gNetMatchOver, 1);
    ASSERT_GE(port::win32::ShownBoxCount(), 1);
    EXPECT_EQ(port::win32::GetShownBox(0).caption, "Multiplayer Error!");
    EXPECT_EQ(port::win32::GetShownBox(0).text.rfind("Player 1\n", 0), 0u);
}

TEST_F(NetLockstep, LeaveNamedByTheHostAppliesAtItsFrame) {
    SetUpSession(3, 1); // host 0, local 1, leaving 2
    std::vector<uint8_t> host = FrameBytes(0, 2, {1});
    host[46] = 1u << 2;
    ASSERT_EQ(Dispatch(100, host), 1);
    // Slot 2's frame never comes; the host's notice is enough.
    NetExchangeFrame();
    EXPECT_EQ(gNetSlots[2].present, 0);
    EXPECT_EQ(gNetPlayerCount, 2);
    EXPECT_EQ(gNetMatchOver, 0);
    // Its rider bails out once and then gets nothing.
    EXPECT_EQ(NetTakeControllerWord(&gNetSlots[2].input), kNetBailWord);
    EXPECT_EQ(NetTakeControllerWord(&gNetSlots[2].input), 0u);
    EXPECT_EQ(NetTakeControllerWord(&gNetSlots[2].input), 0u);
    // Only the host may name leaves.
    std::vector<uint8_t> forged = FrameBytes(2, 3, {1});
    forged[46] = 1;
    EXPECT_EQ(Dispatch(102, forged), 0);
}

TEST_F(NetLockstep, HostMarksAGonePlayerInTheFrameItWaitsFor) {
    SetUpSession(3, 0);
    PeerFrame(2, {1});
    gNetSlots[2].gone = 1; // the session lost it; its frame 2 never came
    NetExchangeFrame();
    EXPECT_EQ(gNetFrameRing[0][2].leftSlots, 1u << 2);
    EXPECT_EQ(gNetSlots[2].present, 0);
    // The amended record went out again with the mark.
    const auto frames = dp->Of(kNetFrame);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames.back().bytes[46], 1u << 2);
}

TEST_F(NetLockstep, QuitRidesInOneMoreFrameThatRunsNoTicks) {
    SetUpSession(2, 0);
    gNetInMatch = 1;
    PeerFrame(2, {1});
    NetQuitGame();
    // The closing frame went out with the quit; the peer's frame completed it.
    const auto frames = dp->Of(kNetFrame);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes[1], 1);
    EXPECT_EQ(gNetMatchOver, 1);
    EXPECT_TRUE(dp->Of(kNetQuit).empty());
    EXPECT_EQ(NetExchangeFrame(), 0);
    gNetInMatch = 0;

    // A peer's quit in its frame ends the match at that frame here too, before its ticks.
    TearDownNetSession();
    SetUpSession(2, 0);
    std::vector<uint8_t> bytes = FrameBytes(1, 2, {1, 2, 3});
    bytes[1] = 1;
    ASSERT_EQ(Dispatch(101, bytes), 1);
    EXPECT_EQ(NetExchangeFrame(), 0);
    EXPECT_EQ(gNetMatchOver, 1);
}

TEST_F(NetLockstep, StartMarkersByTeam) {
    SetUpSession(6, 0);
    // Four home players in slots 0-3, two away in 4-5.
    for (int s = 0; s < 6; ++s) gPlayerTeams[s] = s < 4 ? 1 : 2;
    int32_t markers[6];
    NetStartMarkers(1, markers);
    EXPECT_EQ(std::vector<int32_t>(markers, markers + 6), (std::vector<int32_t>{1, 3, 5, 2, 4, 6}));
    NetStartMarkers(0, markers);
    EXPECT_EQ(std::vector<int32_t>(markers, markers + 6), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    gNetSlots[3].present = 0;
    NetStartMarkers(1, markers);
    EXPECT_EQ(markers[3], 0);
}

TEST_F(NetLockstep, RandomRiderComesFromThePlayersAtTheStart) {
    SetUpSession(3, 0);
    EXPECT_EQ(NetPickRandomRider(7), nullptr); // no riders yet
    Rider* riders[3];
    for (int s = 0; s < 3; ++s) {
        riders[s] = reinterpret_cast<Rider*>(std::uintptr_t(0x1000 * (s + 1)));
        gNetSlots[s].rider = riders[s];
    }
    gNetSlots[1].present = 0; // left during the match: still drawn among
    gNetPlayerCount = 2;
    bool seen[3] = {};
    for (uint32_t salt = 0; salt < 200; ++salt) {
        Rider* r = NetPickRandomRider(salt);
        for (int s = 0; s < 3; ++s) seen[s] |= r == riders[s];
        ASSERT_TRUE(r == riders[0] || r == riders[1] || r == riders[2]);
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    for (NetPlayerSlot& s : gNetSlots) s.rider = nullptr;
}

} // namespace
