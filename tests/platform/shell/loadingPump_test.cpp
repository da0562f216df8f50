// A loading loop pumps window messages without using up a headless run's frames.
#include "platform/shell/main.h"
#include "port/winmm/time.h"

#include <gtest/gtest.h>

TEST(LoadingPump, OnlyThePlainPumpCountsAFrame) {
    int code = 0;
    const int before = port::winmm::CountedFrames();
    EXPECT_EQ(PumpLoadingMessages(&code), 1);
    EXPECT_EQ(PumpLoadingMessages(&code), 1);
    EXPECT_EQ(port::winmm::CountedFrames(), before);
    EXPECT_EQ(PumpMessages(&code), 1);
    EXPECT_EQ(port::winmm::CountedFrames(), before + 1);
}
