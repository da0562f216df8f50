// War scoring: the named takedowns, their points and quantizing, the score messages and
// sounds, the "down" and "out" announcements, and the timed score message of every mode.
#pragma once

#include <cstdint>

class Bomb;
class Rider;
class Rocket;
struct ContactRecord;

inline constexpr int32_t kScoreMessageMs = 5000;
inline constexpr int32_t kRespawnSeconds = 5;

// Display names of the computer riders by rider type.
extern const char* const kComputerRiderNames[9];

// Shows a timed score message in place of the current one (the text is shown as it is).
void ShowMessage(const char* text, int32_t milliseconds);
// Points to the nearest multiple of 10 (up to 100) or of 25 (above).
int32_t QuantizeScore(int32_t points);
// The speed factor of fast events (0.5..1.5); 1.0 without a rocket.
float ScoreSpeedFactor(Rocket* rocket);

void RecordScore(Rider* scorer, Rider* victim, int32_t points, const char* eventName);
void RecordSmashScore(Rider* scorer, Rocket* struckRocket, const ContactRecord* contact);
void RecordYankScore(Rider* scorer, Rider* victim, int32_t basePoints);
void RecordRamScore(Rider* scorer, Rider* victim, int32_t basePoints);
void RecordLineScore(Rider* scorer, Rider* victim, int32_t scoringFlag, int32_t basePoints);
void RecordMatchMakerScore(Rider* scorer, Rider* riderA, Rider* riderB);
void RecordHungOutScore(Rider* scorer, Rider* victim);
void RecordStringUpScore(Rider* scorer, Rider* victim);
void RecordBallAndChainScore(Rider* scorer, Rider* victim);
void RecordDragScore(Rider* scorer, Rider* victim);
void RecordSparePartsScore(Rider* scorer, Rider* victim);
void RecordBlastScore(Bomb* bomb, Rider* victim, int32_t basePoints);
// A rider went down: network respawn countdown and messages.
void AnnounceRiderDown(Rider* rider);
