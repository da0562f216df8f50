// platform/network: network play: sessions, the lobby, the lockstep and its messages.
//
// The lockstep: once per rendered frame every machine sends the control words its input
// manager polled (one frame message), waits for the frame of the same number from every
// other present player, and hands the words out two ticks each. Each frame also carries the
// sender's tick and rider position, and every receiver compares them with its own copy.
#pragma once

#include "platform/network/netMessages.h"

#include <cstdint>
#include <string>

class Controller;
class Rider;

// What a network controller hands its rider: filled by the hand-out, read by the
// controller (match/networkPlayers) on the game thread.
struct NetPlayerInput {
    int16_t slot = 0;
    int32_t startFlag = 0;
    int32_t passInput = 1;
    int32_t bailRequest = 0;
    uint32_t receivedWord = 0;
    int32_t tick = 0;
    float position[3] = {};
    int32_t left = 0; // the player has left the game
};

// The word a network controller gives its rider now: the received word, or after its player
// stopped passing input one Bail/Dive (0x4000) when requested and then 0; the received word
// unchanged once the match is over.
uint32_t NetTakeControllerWord(NetPlayerInput* input);

inline constexpr int kNetRingLength = 10;
inline constexpr uint32_t kNetBailWord = 0x4000;

// Lockstep state (under gNetLock).
extern NetFrameRecord gNetFrameRing[kMaxNetPlayers][kNetRingLength];
extern uint32_t gNetFrameNumber;
extern uint32_t gNetLastSentFrame;
extern uint16_t gNetFrameWordCount;
extern uint16_t gNetWordIndex;
extern int32_t gNetStartLatched;
// The quit flag: 1 once a quit was sent or received (also set when a race is over).
extern int32_t gNetMatchOver;

// 1 from NetPrepareGame until the players are freed.
extern int32_t gNetInMatch;
// Set by a join reply that refuses the join.
extern int32_t gNetJoinRefused;

// Clears the ring and the lockstep state for a new match.
void NetResetLockstep();

// One lockstep frame; the number of words exchanged.
uint16_t NetExchangeFrame();
// Hands the frame's words to the controllers; the local player's word.
uint32_t NetApplyFrameWords(int32_t started);

// Builds and sends one message of the kind (recipient 0: every player). The argument: chat
// text, join reply slot, joined/info slot, frame or resend number, or the ping to echo.
// 1 on success; a failed send is reported on the game thread.
int NetSendMessage(uint32_t recipient, uint8_t kind, const void* argument);
// Handles one player message from sender; 1, or 0 for a refusal reply and for a message
// that is dropped (bad length, kind, slot, count or sender).
int NetDispatchMessage(uint32_t sender, const uint8_t* data, uint32_t size);
// Starts and stops the receive thread.
void NetStartReceiveThread();
void NetStopReceiveThread();
// One pass of the receive thread: waits up to waitMs for a message and handles it; 1 when a
// message was read.
int NetReceiveOnce(uint32_t waitMs);

// The synchronising dialog's step: the first present player whose record of the current
// frame is missing (asked again for it), or -1 when the frame is complete.
int NetRequestMissingFrame();
// Tells the other players that the local start countdown is over.
void NetSignalStartReady();
// Ends the network game for every player (also the End Game command).
void NetQuitGame();
// NetworkController::StopInput: the controller stops passing control words.
void StopNetworkInput(Controller* controller);
// The network controller's left flag: its player has left the game.
int NetControllerHasLeft(Controller* controller);

// A random present player's rider, the same on every machine (computer riders' target in
// network play); null when none.
Rider* NetPickRandomRider(uint32_t salt);

// The all-ready rule: when every present player is ready the game starts.
void NetApplyAllReady();
// The host announces that a slot's player has left in its frames; applied at that frame.
void NetPlayerDeleted(uint32_t playerId);

// Logs the dropped messages counted since their last line and forgets the counts (leaving
// the session; dropped messages are logged at most once a second per sender and reason).
void NetReportDroppedMessages();
// The host's player has left during the match (its frames will not come again).
int NetHostLost();
// Shows the boxes the receive thread could not show itself (send errors); game thread.
void NetShowPendingBoxes();
// Queues a box for the game thread to show at its next NetShowPendingBoxes.
void NetQueueBox(const char* caption, const std::string& text);
// Test hooks: the count of words waiting in the input ring and the read of one word (null:
// the input manager's).
void NetSetInputHooks(int (*waiting)(), uint32_t (*read)());
// Milliseconds of the system's tick counter (real time, also under a test clock).
uint32_t NetSystemTicks();
