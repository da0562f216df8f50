// What the lockstep and the message dispatcher share: the network lock's holder, the players'
// slots as the session knows them, the lobby's red lines, and the sending of a frame.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace netLockstep {

using Lock = std::unique_lock<std::recursive_mutex>;

// The slot of a player of the session; -1 when it has none.
int SlotOfPlayer(uint32_t id);
bool LocalIsHost();
// The sender is the hosting machine's player (the session tells, before slot 0 is known).
bool FromHost(uint32_t sender);
bool LocalSlotValid();
bool LobbyOpen();
// A red line in the lobby's chat, when the lobby is open.
void RedLine(const std::string& text);
std::string Format(const char* format, const char* a, const char* b = "");
// Completes the local record of frame f (first time only) and sends the stored record.
int SendFrame(uint32_t to, uint32_t f);

} // namespace netLockstep
