// Network players in a match: the network controller hands its rider the words of its
// player's frames (a bail-out once its player has left, nothing while the local rider
// watches), and the lockstep compares every remote rider bit for bit with its frame.
#include "match/networkPlayers.h"

#include "match/referee.h"
#include "match/riderFixture.h"
#include "platform/network/netFixture.h"

#include <cstring>

namespace {

class NetworkPlayers : public RiderTest {
protected:
    void SetUp() override {
        RiderTest::SetUp();
        dp = SetUpNetSession(2, 0);
        port::win32::ResetShownBoxes();
    }
    void TearDown() override {
        gMatchOverState = 0;
        TearDownNetSession();
        RiderTest::TearDown();
    }
    RecordingDirectPlay* dp = nullptr;
};

TEST_F(NetworkPlayers, ControllerPassesFrameWordsAndBailsOutOnceWhenItsPlayerLeaves) {
    Rider* rider = MakeRider(Vec3{0.0f, 0.0f, 0.0f});
    NetworkController controller(&gNetSlots[1].input);
    controller.Attach(rider);
    gNetSlots[1].input.receivedWord = 0x200;
    controller.SetControlWord(0x1); // the offered word is ignored
    EXPECT_EQ(rider->controlWord, 0x200u);
    gNetSlots[1].input.passInput = 0;
    gNetSlots[1].input.bailRequest = 1;
    std::vector<uint32_t> words;
    for (int i = 0; i < 3; ++i) {
        controller.SetControlWord(0);
        words.push_back(rider->controlWord);
    }
    EXPECT_EQ(words, (std::vector<uint32_t>{0x4000, 0, 0}));
    controller.rider = nullptr;
    rider->controller = nullptr;
}

TEST_F(NetworkPlayers, WatchingLocalRiderGetsNothingWhileItsWordStillComesBack) {
    ASSERT_EQ(Dispatch(101, FrameBytes(1, 2, {0x8})), 1);
    gNetSlots[0].input.startFlag = 1;
    NetSetInputHooks([] { return 0; }, [] { return uint32_t(0x20); });
    NetExchangeFrame();
    gMatchOverState = 2;
    EXPECT_EQ(NetApplyFrameWords(1), 0x20u);
    EXPECT_EQ(gNetSlots[0].input.receivedWord, 0u);
    EXPECT_EQ(gNetSlots[1].input.receivedWord, 0x8u);
}

// The position a frame record carries: the rider's own, or one bit off in y.
NetFrameRecord RecordAt(const Vec3& at, uint32_t frame, bool yOff = false) {
    NetFrameRecord r;
    r.kind = kNetFrame;
    r.slot = 1;
    r.count = 1;
    r.x = at.x;
    r.y = at.y;
    r.z = at.z;
    if (yOff) {
        uint32_t bits;
        std::memcpy(&bits, &r.y, 4);
        bits ^= 1u;
        std::memcpy(&r.y, &bits, 4);
    }
    r.frameNumber = frame;
    return r;
}

std::vector<uint8_t> Bytes(const NetFrameRecord& r) {
    std::vector<uint8_t> bytes(72);
    NetEncodeFrame(r, bytes.data());
    return bytes;
}

// A rider one bit off is named in the catcher's next frame, and that frame stops the match on
// every machine; the error box shows then, with no quit message racing the frames.
TEST_F(NetworkPlayers, OneBitOfYOffRaisesTheMultiplayerErrorAtTheNextFrame) {
    Rider* rider = MakeRider(Vec3{1.5f, -2.25f, 0.5f});
    gNetSlots[1].rider = rider;
    const Vec3 at = *RiderBody(rider)->GetPositionRef();
    ASSERT_EQ(Dispatch(101, Bytes(RecordAt(at, 2))), 1);
    EXPECT_EQ(NetExchangeFrame(), 1);
    EXPECT_EQ(gNetMatchOver, 0);
    // Frame 3's y differs in its last bit only: found, but play goes on to the next frame.
    ASSERT_EQ(Dispatch(101, Bytes(RecordAt(at, 3, true))), 1);
    EXPECT_EQ(NetExchangeFrame(), 1);
    EXPECT_EQ(gNetMatchOver, 0);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
    // Frame 4: the local frame names slot 1; every machine stops here, running no ticks.
    ASSERT_EQ(Dispatch(101, Bytes(RecordAt(at, 4, true))), 1);
    EXPECT_EQ(NetExchangeFrame(), 0);
    EXPECT_EQ(gNetMatchOver, 1);
    const std::vector<SentMessage> frames = dp->Of(kNetFrame);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].bytes[1], 0);
    EXPECT_EQ(frames[2].bytes[1], 1u << (1 + 1));
    // The error box, then the internal-error report.
    ASSERT_EQ(port::win32::ShownBoxCount(), 2);
    EXPECT_EQ(port::win32::GetShownBox(0).caption, "Multiplayer Error!");
    EXPECT_NE(port::win32::GetShownBox(0).text.find("Player 1\n"), std::string::npos);
    EXPECT_NE(port::win32::GetShownBox(0).text.find("to (1.500000, -2.250000, 0.500000)"),
              std::string::npos);
    EXPECT_TRUE(dp->Of(kNetQuit).empty());
    gNetSlots[1].rider = nullptr;
}

// The machine out of step may not see it itself: the host's frame naming its slot stops it
// at the same frame, with the error about its own rider.
TEST_F(NetworkPlayers, TheHostsFrameNamingTheLocalRiderStopsThisMachineToo) {
    TearDownNetSession();
    dp = SetUpNetSession(2, 1);
    Rider* rider = MakeRider(Vec3{4.0f, 5.0f, 0.0f});
    gNetSlots[0].rider = rider;
    const Vec3 at = *RiderBody(rider)->GetPositionRef();
    NetFrameRecord first = RecordAt(at, 2);
    first.slot = 0;
    ASSERT_EQ(Dispatch(100, Bytes(first)), 1);
    EXPECT_EQ(NetExchangeFrame(), 1);
    NetFrameRecord naming = RecordAt(at, 3);
    naming.slot = 0;
    naming.outOfStep = 1u << 1;
    ASSERT_EQ(Dispatch(100, Bytes(naming)), 1);
    EXPECT_EQ(NetExchangeFrame(), 0);
    EXPECT_EQ(gNetMatchOver, 1);
    // The error box, then the internal-error report.
    ASSERT_EQ(port::win32::ShownBoxCount(), 2);
    EXPECT_NE(port::win32::GetShownBox(0).text.find("Player 1\n"), std::string::npos);
    EXPECT_TRUE(dp->Of(kNetQuit).empty());
    gNetSlots[0].rider = nullptr;
}

} // namespace
