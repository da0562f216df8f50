// What outlasts a match: the cycle unlock mask in the registry, the high-score hand-off,
// the final-score records, the results table, and the HUD line of the leading opponent.
#pragma once

#include <cstdint>

// Cycle types 0, 2, 6 and 9.
inline constexpr uint32_t kDefaultUnlockMask = 0x245;
inline constexpr uint32_t kCheatUnlockMask = 0xF;
inline constexpr uint16_t kOptionUnlockAll = 0x8000;
inline constexpr uint32_t kNeverUnlockedBit = 1u << 7;
inline constexpr char kUnlockValueName[] = "RAM Config";
inline constexpr int32_t kResultsBoxWidth = 500;
inline constexpr int32_t kResultsBoxMs = 30000;
inline constexpr int32_t kNoBestTime = 2147483647;

// The mask the cycle selection offers (repaired, option bit applied, bit 7 clear).
uint32_t ReadCycleUnlockMask();
// Adds the ridden cycle type to the stored mask and makes it the player's choice.
void UnlockRiddenCycle();
// Single play: the level's high-score box, entering the result unless noEntry.
void ShowHighScoreBox(int noEntry);
// Every rider's score into gFinishers (highest first, stable), then the results table.
void RecordFinalScores();
void ShowMatchResults();
// Network play without teams: the away item follows the leading opponent.
void UpdateLeaderScoreItem();
