// The network messages: thirteen kinds, each with its own fixed size, written and read field
// by field (little-endian). A received message is decoded only when its length is exactly its
// kind's size; every count, slot and mode it carries is range-checked by the receiver.
#pragma once

#include "port/dplay/dplay.h"

#include <cstddef>
#include <cstdint>

enum NetMessageKind : uint8_t {
    kNetChat = 17,
    kNetJoinRequest = 34,
    kNetJoinReply = 51,
    kNetPlayerJoined = 68,
    kNetPlayerInfo = 85,
    kNetSettings = 102,
    kNetFrame = 119,
    kNetReady = 136,
    kNetStart = 153,
    kNetQuit = 170,
    kNetNotReady = 187,
    kNetResend = 221,
    kNetPing = 255,
};

// Players a session holds at most: the slots 0-5 that messages name.
inline constexpr int32_t kMaxNetPlayers = 6;
inline constexpr int kNetFrameWords = 10;
inline constexpr int kNetNameLength = 12;
inline constexpr int kNetChatLength = 128;
inline constexpr int kNetLargestMessage = 130;
static_assert(kNetLargestMessage <= port::dplay::kMaxMessageBytes,
              "the transport carries every message of the game");
// A join reply naming this slot refuses the join: one past the last.
inline constexpr uint16_t kNetRefusedSlot = kMaxNetPlayers;

// The size of a kind's message; 0 for a kind that does not exist.
int NetMessageSize(uint8_t kind);
// 1 when the message is sent guaranteed.
int NetMessageGuaranteed(uint8_t kind);

// One player's frame: the payload of kNetFrame and the element of the frame ring.
struct NetFrameRecord {
    uint8_t kind = 0;
    // The reserved byte after the kind: bit 0 set when the sender ends the match with this
    // frame (every machine stops at the same frame); bits 1-6 the slots whose riders the
    // sender found out of step with their own frames of the frame before (bit 1 + s: slot s).
    // Only the host's frame stops the match with them; another player's is a claim.
    uint8_t quit = 0;
    uint8_t outOfStep = 0;
    uint16_t slot = 0;
    uint32_t words[kNetFrameWords] = {};
    uint16_t count = 0;
    // The reserved 16 bits after the count carry the slots whose players have left, in the
    // host's frames only (bit s: slot s); zero from every other machine.
    uint16_t leftSlots = 0;
    uint32_t startFlag = 0;
    int32_t tick = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t frameNumber = 0;
};

// Every field any kind carries; each kind uses its own.
struct NetMessage {
    uint8_t kind = 0;
    uint16_t slot = 0;     // join request (sender's slot), reply, joined/info, ready, not ready
    uint32_t playerId = 0; // join request, joined/info, ping (originator)
    char name[kNetNameLength + 1] = {};
    uint16_t riderType = 0;             // join request, joined/info
    uint16_t cycleType = 0;             // join request, joined/info
    uint16_t team = 0;                  // reply, joined/info
    uint16_t rating = 0;                // join request
    uint16_t maxPlayers = 0;            // reply
    uint16_t lobbyMode = 0;             // settings
    uint16_t level = 0;                 // settings
    uint16_t value = 0;                 // settings: laps or minutes
    uint32_t seed = 0;                  // start
    uint32_t frameNumber = 0;           // resend
    uint32_t pingTick = 0;              // ping
    char text[kNetChatLength + 1] = {}; // chat
    NetFrameRecord frame;               // frame
};

// Writes the message; its size, 0 for an unknown kind. out holds kNetLargestMessage bytes.
int NetEncodeMessage(const NetMessage& message, uint8_t* out);
// Reads a message of exactly its kind's size; 0 with the reason when it is not one.
int NetDecodeMessage(const uint8_t* data, size_t size, NetMessage* message, const char** why);

// The 72 bytes of a frame record.
void NetEncodeFrame(const NetFrameRecord& frame, uint8_t* out);
void NetDecodeFrame(const uint8_t* in, NetFrameRecord* frame);

// Copies text of at most limit characters (stopping at a NUL or the end of the field). Only
// what the game's fonts draw passes (printable ASCII); every other byte, control characters
// and terminal escapes included, shows as '?'.
void NetCopyName(char* out, const char* in, size_t fieldSize, size_t limit);
char NetShownCharacter(char c);
