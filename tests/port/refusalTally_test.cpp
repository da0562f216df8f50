// The tally behind the refusal and drop logs: the first refusal of a source and reason is
// reported alone, later ones in one summary a period, none is lost, and the kinds held are
// bounded.
#include "port/refusalTally.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Tally = port::RefusalTally<std::uint32_t, std::uint32_t>;

struct Summary {
    std::uint32_t source;
    std::string why;
    std::uint32_t count;
    std::uint32_t since; // time since the kind's last report
};

struct Log {
    std::vector<Summary> lines;
    void operator()(const Tally::Pending& c, std::uint32_t now) {
        lines.push_back({c.source, c.why, c.unreported, now - c.lastReport});
    }
};

TEST(RefusalTally, FirstAloneThenOneSummaryAPeriodPerSourceAndReason) {
    Tally tally(1000, 16);
    Log log;
    EXPECT_TRUE(tally.Note(7, "bad slot", 0, log));
    EXPECT_TRUE(tally.Note(8, "bad slot", 0, log));  // another source
    EXPECT_TRUE(tally.Note(7, "bad team", 10, log)); // another reason
    const std::string sameText = "bad slot";         // reasons compare by their text
    for (std::uint32_t t = 1; t < 1000; ++t) EXPECT_FALSE(tally.Note(7, sameText.c_str(), t, log));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(tally.Note(7, "bad slot", 1000, log));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].source, 7u);
    EXPECT_EQ(log.lines[0].why, "bad slot");
    EXPECT_EQ(log.lines[0].count, 1000u);
    EXPECT_EQ(log.lines[0].since, 1000u);
    // The next summary counts from this report on; ReportAll reports what is left.
    EXPECT_FALSE(tally.Note(7, "bad slot", 1500, log));
    EXPECT_FALSE(tally.Note(8, "bad slot", 1600, log)); // a period since its first: reported
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].source, 8u);
    EXPECT_EQ(log.lines[1].count, 1u);
    tally.ReportAll(1700, log);
    ASSERT_EQ(log.lines.size(), 3u); // "bad team" has nothing unreported
    EXPECT_EQ(log.lines[2].source, 7u);
    EXPECT_EQ(log.lines[2].count, 1u);
    EXPECT_EQ(log.lines[2].since, 700u);
    EXPECT_TRUE(tally.Note(7, "bad slot", 1800, log)); // forgotten by ReportAll
}

TEST(RefusalTally, MillisecondsThatWrapStillMeasureThePeriod) {
    Tally tally(1000, 16);
    Log log;
    const std::uint32_t start = 0xFFFFFF00u;
    EXPECT_TRUE(tally.Note(1, "junk", start, log));
    EXPECT_FALSE(tally.Note(1, "junk", start + 500, log)); // wrapped past zero, half a period
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(tally.Note(1, "junk", start + 1000, log));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].count, 2u);
    EXPECT_EQ(log.lines[0].since, 1000u);
}

TEST(RefusalTally, ANewKindPastTheLimitReportsAndForgetsTheOthers) {
    Tally tally(1000, 3);
    Log log;
    for (std::uint32_t source = 0; source < 3; ++source) {
        EXPECT_TRUE(tally.Note(source, "junk", 0, log));
        EXPECT_FALSE(tally.Note(source, "junk", 1, log));
    }
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(tally.Note(3, "junk", 2, log));
    ASSERT_EQ(log.lines.size(), 3u);
    for (const Summary& s : log.lines) EXPECT_EQ(s.count, 1u);
    EXPECT_TRUE(tally.Note(0, "junk", 3, log));  // its earlier count went with the summary
    EXPECT_FALSE(tally.Note(3, "junk", 4, log)); // the newest kind was kept
}

} // namespace
