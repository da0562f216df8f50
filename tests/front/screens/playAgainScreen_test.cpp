/*
 * Takes PlayAgainScreen through one showing: Enter, a press on each of its two buttons, Leave. The
 * answer goes out through the global gPlayAgain, while the snapshot made by Enter serves as
 * background until Leave releases it.
 */
#include "front/screens/frontEndPictures.h"
#include "front/screens/gameApp.h"
#include "front/screens/playAgainScreen.h"
#include "platform/core/devFile.h"
#include "platform/displayFixture.h"
#include "support/golden.h"

#include <gtest/gtest.h>

namespace {

class PlayAgain : public testsupport::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        gRootDirectory = testsupport::MakeTempDir("playagain");
        gInstallationType = 0;
        Make(16);
    }
    void TearDown() override {
        // A failed ASSERT skips Leave, so the snapshot is released here too, before the display
        // goes.
        ReleaseScreenSnapshot();
        DisplayTest::TearDown();
    }
};

TEST_F(PlayAgain, OnlyAButtonAnswersTheQuestion) {
    gPlayAgain = 1; // the answer of an earlier question
    {
        PlayAgainScreen question;
        question.Enter();
        EXPECT_EQ(gPlayAgain, 1) << "the last answer stays until a button gives another";
        ASSERT_NE(gScreenSnapshot, nullptr) << "the last frame is kept under the question";
        EXPECT_EQ(question.background, gScreenSnapshot);
        HotSpot no(0, 0, 1, nullptr, nullptr, nullptr, nullptr, 0, 10, 10);
        // Set to 99 so that the 0 is known to be written by the call. Both buttons give 0, so
        // gPlayAgain alone tells them apart.
        int result = 99;
        EXPECT_EQ(question.ActivateHotSpot(&no, &result, 0, 0), 1);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(gPlayAgain, 0);
        HotSpot yes(0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 10, 10);
        result = 99;
        EXPECT_EQ(question.ActivateHotSpot(&yes, &result, 0, 0), 1);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(gPlayAgain, 1);
        question.Leave(0);
        EXPECT_EQ(gScreenSnapshot, nullptr) << "the snapshot goes with the question";
    }
    gPlayAgain = 0;
}

} // namespace
