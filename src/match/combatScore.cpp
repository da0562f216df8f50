#include "match/combatScore.h"

const char* const kComputerRiderNames[9] = {"Brakk", "Selvi",  "Odrun", "Mirel", "Tascha",
                                            "Quill", "Harven", "Zoll",  "Warden"};

void ShowMessage(const char*, int32_t) {}
int32_t QuantizeScore(int32_t points) {
    return points;
}
float ScoreSpeedFactor(Rocket*) {
    return 1.0f;
}
void RecordScore(Rider*, Rider*, int32_t, const char*) {}
void RecordSmashScore(Rider*, Rocket*, const ContactRecord*) {}
void RecordYankScore(Rider*, Rider*, int32_t) {}
void RecordRamScore(Rider*, Rider*, int32_t) {}
void RecordLineScore(Rider*, Rider*, int32_t, int32_t) {}
void RecordMatchMakerScore(Rider*, Rider*, Rider*) {}
void RecordHungOutScore(Rider*, Rider*) {}
void RecordStringUpScore(Rider*, Rider*) {}
void RecordBallAndChainScore(Rider*, Rider*) {}
void RecordDragScore(Rider*, Rider*) {}
void RecordSparePartsScore(Rider*, Rider*) {}
void RecordBlastScore(Bomb*, Rider*, int32_t) {}
void AnnounceRiderDown(Rider*) {}
