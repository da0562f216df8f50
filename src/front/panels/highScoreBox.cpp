#include "front/panels/highScoreBox.h"

#include "platform/core/notBuilt.h"

HighScoreBox::HighScoreBox(const char*, const char*, const char*, int32_t, int32_t, int32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "HighScoreBox");
}

int32_t HighScoreBox::InsertScore(int32_t) {
    return -1;
}
