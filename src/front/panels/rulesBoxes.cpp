#include "front/panels/rulesBoxes.h"

#include "platform/core/notBuilt.h"

namespace {

// How long a rules box and a ball-game end box stay before they run out.
constexpr int32_t kBoxMs = 5000;
constexpr int32_t kEndBoxMs = 15000;

void ReportBoxes() {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "The rules and result boxes");
}

} // namespace

RaceRulesBox::RaceRulesBox(int32_t, int32_t, int32_t) {
    ReportBoxes();
    SetTimer(kBoxMs);
}

BallRulesBox::BallRulesBox(int32_t, int32_t, int32_t) {
    ReportBoxes();
    SetTimer(kBoxMs);
}

WarRulesBox::WarRulesBox(int32_t, int32_t) {
    ReportBoxes();
    SetTimer(kBoxMs);
}

RaceResultBox::RaceResultBox(int32_t) {
    ReportBoxes();
}

int32_t RaceResultBox::AddFinisher(int32_t, int32_t) {
    if (finisherCount >= 8) return -1;
    return ++finisherCount;
}

BallTryAgainBox::BallTryAgainBox(int32_t, int32_t, int32_t) {
    ReportBoxes();
    SetTimer(kEndBoxMs);
}

BallLoseBox::BallLoseBox(int32_t, int32_t, int32_t) {
    ReportBoxes();
    SetTimer(kEndBoxMs);
}

BallAdvanceBox::BallAdvanceBox(int32_t, int32_t) {
    ReportBoxes();
    SetTimer(kEndBoxMs);
}

ResultsBox::ResultsBox(int32_t, int32_t, int32_t milliseconds) {
    ReportBoxes();
    SetTimer(milliseconds);
}
