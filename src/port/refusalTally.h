// A tally of refused input (packets, messages) per source and reason, for a log that a
// flooding source cannot flood: the first refusal of a kind is reported at once, later ones in
// one summary at most once a period. The caller supplies the times and the lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace port {

// Source: who sent it (compared with ==). Time: a clock reading whose difference compares
// with the period (a steady_clock time point, or wrapping milliseconds).
template <class Source, class Time> class RefusalTally {
public:
    using Period = decltype(Time{} - Time{});

    // The refusals of one source and reason not yet reported, since the last report.
    struct Pending {
        Source source;
        const char* why;
        Time lastReport;
        std::uint32_t unreported;
    };

    // At most `limit` kinds are held; a new one past that reports and forgets them all.
    RefusalTally(Period every, std::size_t limit) : every_(every), limit_(limit) {}

    // Counts one refusal. True when it is the first of its source and reason (the caller
    // reports it alone); otherwise report(count, now) is called when a period has passed
    // since that kind's last report.
    template <class Report>
    bool Note(const Source& source, const char* why, Time now, Report&& report) {
        for (Pending& c : counts_) {
            if (!(c.source == source) || std::strcmp(c.why, why) != 0) continue;
            ++c.unreported;
            if (now - c.lastReport >= every_) {
                report(static_cast<const Pending&>(c), now);
                c.unreported = 0;
                c.lastReport = now;
            }
            return false;
        }
        if (counts_.size() >= limit_) ReportAll(now, report);
        counts_.push_back({source, why, now, 0});
        return true;
    }

    // Reports every kind with refusals not yet reported and forgets them all.
    template <class Report> void ReportAll(Time now, Report&& report) {
        for (const Pending& c : counts_)
            if (c.unreported) report(c, now);
        counts_.clear();
    }

private:
    Period every_;
    std::size_t limit_;
    std::vector<Pending> counts_;
};

} // namespace port
