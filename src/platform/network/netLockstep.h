// platform/network: network play: sessions, the lobby, the lockstep and its messages.
//
// Network play's lockstep exchange of control words (a stand-in until network play is built:
// it only runs while gNetworkPlay is set, which it never is yet).
#pragma once

#include <cstdint>

// One lockstep frame; the number of words exchanged.
uint16_t NetExchangeFrame();
// Hands the frame's words to the remote controllers; the local player's word.
uint32_t NetApplyFrameWords(int32_t started);

class Controller;

// Set by the lockstep when every racer of a network race has finished.
extern int32_t gNetMatchOver;
// Ends the network game for every player (also the End Game command).
void NetQuitGame();
// Tells the other players that the local start countdown is over.
void NetSignalStartReady();
// NetworkController::StopInput: the controller stops passing control words.
void StopNetworkInput(Controller* controller);
// The network controller's left flag: its player has left the game.
int NetControllerHasLeft(Controller* controller);

class Rider;
// A random present player's rider, the same on every machine (computer riders' target in
// network play); null when none.
Rider* NetPickRandomRider(uint32_t salt);
