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

TEST_F(NetworkPlayers, OneBitOfYOffRaisesTheMultiplayerError) {
    Rider* rider = MakeRider(Vec3{1.5f, -2.25f, 0.5f});
    gNetSlots[1].rider = rider;
    const Vec3 at = *RiderBody(rider)->GetPositionRef();
    // The same position bit for bit agrees.
    NetFrameRecord r;
    r.kind = kNetFrame;
    r.slot = 1;
    r.count = 1;
    r.x = at.x;
    r.y = at.y;
    r.z = at.z;
    r.frameNumber = 2;
    std::vector<uint8_t> bytes(72);
    NetEncodeFrame(r, bytes.data());
    ASSERT_EQ(Dispatch(101, bytes), 1);
    NetExchangeFrame();
    EXPECT_EQ(gNetMatchOver, 0);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
    // The next frame's y differs in its last bit only.
    uint32_t bits;
    std::memcpy(&bits, &r.y, 4);
    bits ^= 1u;
    std::memcpy(&r.y, &bits, 4);
    r.frameNumber = 3;
    NetEncodeFrame(r, bytes.data());
    ASSERT_EQ(Dispatch(101, bytes), 1);
    NetExchangeFrame();
    EXPECT_EQ(gNetMatchOver, 1);
    ASSERT_GE(port::win32::ShownBoxCount(), 1);
    EXPECT_EQ(port::win32::GetShownBox(0).caption, "Multiplayer Error!");
    EXPECT_NE(port::win32::GetShownBox(0).text.find("Pos (1.500000, -2.250000, 0.500000)"),
              std::string::npos);
    EXPECT_EQ(dp->Of(kNetQuit).size(), 1u);
    gNetSlots[1].rider = nullptr;
}

} // namespace
