// Replay files: the window of a recorder saved in "data\replay" with the level it was
// recorded on, the models it needs, the riders' viewing order and the debris pieces; loaded
// again (checked word by word, since the directory is the user's) as a recorder that plays
// over newly made models.
#pragma once

#include <cstddef>
#include <cstdint>

class ReplayRecorder;
class Stream;

// The data subdirectory of replay files.
inline constexpr const char* kReplayDirectory = "data\\replay";
// User replay slots 0-6 ("user%x.rep").
inline constexpr int32_t kUserReplaySlots = 7;

// The slot the next user replay save starts its search at.
extern int32_t gNextSaveSlot;

// How a refused replay file is reported: a box for a file the player asked for, a line on
// standard error where nobody waits for an answer (the attract demo).
enum class ReplayRefusalReport { kBox, kStandardError };
// A new recorder holding the file's window, added to gReplayList; null when the header
// names another level (silently) or the file is refused (one message naming the file, when
// given, and the fault).
ReplayRecorder* LoadReplay(Stream* stream, const char* name = nullptr,
                           ReplayRefusalReport report = ReplayRefusalReport::kBox);
// The name of the next user replay ("user%x.rep"): the first slot from gNextSaveSlot on
// whose file does not open, else the seventh tried; gNextSaveSlot then names the slot after.
void NextUserReplayName(char* out, std::size_t outSize);
// The full path of a file in the replay directory; empty when it does not fit.
void MakeReplayPath(char* out, std::size_t outSize, const char* name);
// F12: saves a copy of the window in use as the next user replay, written atomically, then
// deletes the slot after it (the oldest). 1 when saved; on failure nothing is deleted.
int SaveUserReplay();
