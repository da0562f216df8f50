#include "match/announcer.h"
#include "match/frontServices.h"
#include "platform/core/clock.h"
#include "platform/sound/devAudio.h"
#include "platform/sound/rAudio.h"
#include "port/winmm/time.h"
#include "world/frontServices.h"

#include <gtest/gtest.h>

namespace {

bool Listed(IntrusiveList<ListNode>& list, ListNode* node) {
    for (ListNode* n = list.head; n; n = n->next) {
        if (n == node) return true;
    }
    return false;
}

// The announcer over a stand-in channel: entries without a loaded sample start no voice,
// so a test holds a voice of its own to stand for the announcement playing.
class Announcer : public ::testing::Test {
protected:
    void SetUp() override {
        port::winmm::UseTestClock(true);
        port::winmm::SetTestClock(100000);
        StartClock();
        savedChannel = gAnnouncerChannel;
        gAnnouncerChannel = reinterpret_cast<SoundChannel*>(&channelStandIn);
        ResetAnnouncer();
        gAnnouncerOn = 1;
    }
    void TearDown() override {
        ResetAnnouncer();
        for (IntrusiveList<ListNode>* list : {&gActiveVoices, &gEndedVoices, &gFreeVoices}) {
            if (Listed(*list, &voice)) list->Remove(&voice);
        }
        gAnnouncerChannel = savedChannel;
        port::winmm::UseTestClock(false);
    }

    // An announcement playing since now; kept off the voice chain (unlisted) when the
    // mixer must not end it.
    void HoldPlayingVoice(bool listed = true) {
        voice.resource = &sample;
        voice.state = kVoiceActive;
        if (listed) gActiveVoices.Append(&voice);
        gAnnouncerVoice = &voice;
        gAnnouncerDeadline = ElapsedMilliseconds() + kAnnouncementMaxMs;
    }

    int channelStandIn = 0;
    SoundSample sample{2, 0, 1, 0, 1, 1.0f};
    SoundChannel* savedChannel = nullptr;
    SoundVoice voice;
};

TEST_F(Announcer, PlaysItsQueueInOrderOnlyWhenNothingPlays) {
    QueueAnnouncement(161);
    QueueAnnouncement(160);
    ASSERT_NE(gAnnouncerQueue, nullptr);
    EXPECT_EQ(gAnnouncerQueue->entry, 161);
    EXPECT_EQ(gAnnouncerQueue->next->entry, 160);

    HoldPlayingVoice();
    UpdateAnnouncer();
    EXPECT_EQ(AnnouncerQueueLength(), 2) << "nothing starts while one plays";
    EXPECT_EQ(IsAnnouncerIdle(), 0);

    voice.state = kVoiceEnded; // the first one has finished
    gActiveVoices.Remove(&voice);
    gEndedVoices.Append(&voice);
    UpdateAnnouncer();
    EXPECT_EQ(AnnouncerQueueLength(), 1) << "the next entry starts in the same update";
    EXPECT_EQ(gAnnouncerQueue->entry, 160);
}

TEST_F(Announcer, CutsAnAnnouncementPastItsDeadlineAndStartsTheNext) {
    HoldPlayingVoice();
    QueueAnnouncement(157);
    port::winmm::AdvanceTestClock(kAnnouncementMaxMs);
    UpdateAnnouncer();
    EXPECT_EQ(voice.state, kVoiceActive) << "at the deadline it may still play";
    port::winmm::AdvanceTestClock(1);
    UpdateAnnouncer();
    EXPECT_EQ(voice.state, kVoiceFree) << "past the deadline it is stopped";
    EXPECT_EQ(AnnouncerQueueLength(), 0);
    EXPECT_EQ(gAnnouncerDeadline, ElapsedMilliseconds() + kAnnouncementMaxMs);
}

TEST_F(Announcer, FlushReturnsAtOnceWithNothingPlayingAndKeepsTheQueue) {
    QueueAnnouncement(146);
    QueueAnnouncement(148);
    FlushAnnouncer();
    EXPECT_EQ(AnnouncerQueueLength(), 2);
    EXPECT_EQ(IsAnnouncerIdle(), 1);
}

TEST_F(Announcer, FlushWaitsForTheAnnouncementPlayingUntilItsDeadline) {
    HoldPlayingVoice(false);
    QueueAnnouncement(147);
    // Nothing ends the voice: the flush runs the clock to the deadline through its waits,
    // cuts it, starts the next one (no sample here, so no voice) and returns.
    port::winmm::SetTestClockDriver(true);
    FlushAnnouncer();
    port::winmm::SetTestClockDriver(false);
    EXPECT_EQ(voice.state, kVoiceFree);
    EXPECT_EQ(gAnnouncerVoice, nullptr);
    EXPECT_EQ(AnnouncerQueueLength(), 0);
}

TEST_F(Announcer, IsIdleWithoutAChannelOrWhenOff) {
    HoldPlayingVoice();
    EXPECT_EQ(IsAnnouncerIdle(), 0);
    gAnnouncerOn = 0;
    EXPECT_EQ(IsAnnouncerIdle(), 1);
    UpdateAnnouncer(); // off: the voice is left alone
    EXPECT_EQ(voice.state, kVoiceActive);
    gAnnouncerOn = 1;
    gAnnouncerChannel = nullptr;
    EXPECT_EQ(IsAnnouncerIdle(), 1);
}

} // namespace
