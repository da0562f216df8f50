// A level's table of its ten best results, kept in "highscr\<level>.hsr" (HighScoreBox is
// declared in match/frontServices.h).
#pragma once

#include "front/panels/infoBox.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kHighScoreEntries = 10;
inline constexpr int32_t kHighScoreNameLength = 16;
// The longest name a file may hold.
inline constexpr int32_t kHighScoreFileNameLimit = 255;

// The file's bytes for a table, and the table read from bytes (false for a damaged file:
// a count outside 0-10, a name length outside 0-255, a short read).
std::vector<uint8_t> EncodeHighScores(const std::vector<HighScoreEntry>& entries);
bool DecodeHighScores(const uint8_t* data, size_t size, std::vector<HighScoreEntry>* entries);
