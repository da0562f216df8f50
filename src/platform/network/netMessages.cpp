/*
 * Converts messages and frame records between structs and little-endian bytes. A table holds the
 * exact length of each kind, and both directions look it up before touching a field. Encoding
 * clears the buffer and writes at fixed offsets; decoding refuses any other length, resets the
 * result and reads the same offsets, so the two switches have to change together. Incoming text
 * passes through NetCopyName, which bounds it and replaces unprintable bytes. No state is kept
 * between calls.
 */
#include "platform/network/netMessages.h"

#include "port/byteOrder.h"

#include <cstring>

namespace {

// One row of the kind table. The size counts the whole message with its kind byte and, as a
// uint8_t, cannot go above 255.
struct KindInfo {
    uint8_t kind;
    uint8_t size;
    uint8_t guaranteed;
};

constexpr KindInfo kKinds[] = {
    {kNetChat, 130, 1},        {kNetJoinRequest, 28, 1}, {kNetJoinReply, 22, 1},
    {kNetPlayerJoined, 28, 1}, {kNetPlayerInfo, 28, 1},  {kNetSettings, 8, 1},
    {kNetFrame, 72, 0},        {kNetReady, 4, 1},        {kNetStart, 8, 1},
    {kNetQuit, 1, 1},          {kNetNotReady, 4, 1},     {kNetResend, 8, 0},
    {kNetPing, 12, 1},
};

const KindInfo* FindKind(uint8_t kind) {
    for (const KindInfo& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

void Put16(uint8_t* out, int at, uint16_t v) {
    port::WriteLe16(out + at, v);
}
void Put32(uint8_t* out, int at, uint32_t v) {
    port::WriteLe32(out + at, v);
}
// Sends the bit pattern as a 32-bit integer, so a float gets the same byte order as the other
// fields and GetFloat restores the exact bits.
void PutFloat(uint8_t* out, int at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(out, at, bits);
}
uint16_t Get16(const uint8_t* in, int at) {
    return port::ReadLe16(in + at);
}
uint32_t Get32(const uint8_t* in, int at) {
    return port::ReadLe32(in + at);
}
float GetFloat(const uint8_t* in, int at) {
    const uint32_t bits = Get32(in, at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// A NUL-terminated text field of fieldSize bytes holding at most limit characters.
void PutText(uint8_t* out, int at, const char* text, size_t fieldSize, size_t limit) {
    // Leaves the last byte of the field alone and writes no terminator, so the caller must have
    // zeroed the buffer. A 20-letter text in the 14-byte name field copies 12 bytes and leaves two
    // zeros.
    size_t n = 0;
    while (n < limit && n + 1 < fieldSize && text[n]) ++n;
    std::memcpy(out + at, text, n);
}

void PutPlayerData(const NetMessage& m, uint8_t* out) {
    Put16(out, 2, m.slot);
    Put32(out, 4, m.playerId);
    PutText(out, 8, m.name, 14, kNetNameLength);
    Put16(out, 22, m.riderType);
    Put16(out, 24, m.cycleType);
    Put16(out, 26, m.team);
}

void GetPlayerData(const uint8_t* in, NetMessage* m) {
    m->slot = Get16(in, 2);
    m->playerId = Get32(in, 4);
    NetCopyName(m->name, reinterpret_cast<const char*>(in + 8), 14, kNetNameLength);
    m->riderType = Get16(in, 22);
    m->cycleType = Get16(in, 24);
    m->team = Get16(in, 26);
}

} // namespace

int NetMessageSize(uint8_t kind) {
    const KindInfo* k = FindKind(kind);
    return k ? k->size : 0;
}

int NetMessageGuaranteed(uint8_t kind) {
    const KindInfo* k = FindKind(kind);
    return k ? k->guaranteed : 0;
}

char NetShownCharacter(char c) {
    // The cast makes bytes from 0x80 up compare alike whether plain char is signed or not; 0x1B
    // and 0x7F both become '?'.
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7F ? c : '?';
}

void NetCopyName(char* out, const char* in, size_t fieldSize, size_t limit) {
    size_t n = 0;
    // Both bounds are tested before in[n] is read, so a field without a NUL is not read past its
    // end. out needs the smaller bound plus one byte: 13 for a name, 129 for chat.
    while (n < limit && n < fieldSize && in[n]) {
        out[n] = NetShownCharacter(in[n]);
        ++n;
    }
    out[n] = '\0';
}

void NetEncodeFrame(const NetFrameRecord& f, uint8_t* out) {
    std::memset(out, 0, 72);
    out[0] = kNetFrame;
    // Bit 0 is quit and bits 1-6 are the slot mask. With quit set and slots 0 and 2 out of step
    // (0x05), the byte is 1 | 0x0A = 0x0B.
    out[1] = uint8_t((f.quit ? 1 : 0) | (f.outOfStep & 0x3F) << 1);
    Put16(out, 2, f.slot);
    // Ten words fill bytes 4 to 43, so count starts at 44; changing kNetFrameWords moves every
    // later offset and the size of 72.
    for (int i = 0; i < kNetFrameWords; ++i) Put32(out, 4 + 4 * i, f.words[i]);
    Put16(out, 44, f.count);
    Put16(out, 46, f.leftSlots);
    Put32(out, 48, f.startFlag);
    Put32(out, 52, uint32_t(f.tick));
    PutFloat(out, 56, f.x);
    PutFloat(out, 60, f.y);
    PutFloat(out, 64, f.z);
    Put32(out, 68, f.frameNumber);
}

// Does no length check: in must hold 72 bytes, which NetDecodeMessage has established before
// calling.
void NetDecodeFrame(const uint8_t* in, NetFrameRecord* f) {
    f->kind = in[0];
    f->quit = in[1] & 1;
    f->outOfStep = (in[1] >> 1) & 0x3F;
    f->slot = Get16(in, 2);
    for (int i = 0; i < kNetFrameWords; ++i) f->words[i] = Get32(in, 4 + 4 * i);
    f->count = Get16(in, 44);
    f->leftSlots = Get16(in, 46);
    f->startFlag = Get32(in, 48);
    f->tick = int32_t(Get32(in, 52));
    f->x = GetFloat(in, 56);
    f->y = GetFloat(in, 60);
    f->z = GetFloat(in, 64);
    f->frameNumber = Get32(in, 68);
}

int NetEncodeMessage(const NetMessage& m, uint8_t* out) {
    const int size = NetMessageSize(m.kind);
    if (!size) return 0;
    // Gives the unused bytes a fixed value and supplies the terminators that PutText leaves out.
    std::memset(out, 0, size_t(size));
    out[0] = m.kind;
    switch (m.kind) {
    case kNetChat:
        PutText(out, 1, m.text, 129, kNetChatLength);
        break;
    case kNetJoinRequest:
        Put16(out, 2, m.slot);
        Put32(out, 4, m.playerId);
        PutText(out, 8, m.name, 14, kNetNameLength);
        Put16(out, 22, m.riderType);
        Put16(out, 24, m.cycleType);
        Put16(out, 26, m.rating);
        break;
    case kNetJoinReply:
        Put16(out, 2, m.slot);
        Put16(out, 4, m.team);
        Put16(out, 6, m.maxPlayers);
        break;
    case kNetPlayerJoined:
    case kNetPlayerInfo:
        PutPlayerData(m, out);
        break;
    case kNetSettings:
        Put16(out, 2, m.lobbyMode);
        Put16(out, 4, m.level);
        Put16(out, 6, m.value);
        break;
    case kNetFrame:
        // Writes the kind byte again as well, so m.frame.kind has no effect on the bytes.
        NetEncodeFrame(m.frame, out);
        break;
    case kNetReady:
    case kNetNotReady:
        Put16(out, 2, m.slot);
        break;
    case kNetStart:
        Put32(out, 4, m.seed);
        break;
    case kNetResend:
        Put32(out, 4, m.frameNumber);
        break;
    case kNetPing:
        Put32(out, 4, m.playerId);
        Put32(out, 8, m.pingTick);
        break;
    default:
        break;
    }
    return size;
}

int NetDecodeMessage(const uint8_t* data, size_t size, NetMessage* m, const char** why) {
    const char* reason = nullptr;
    if (!data || size == 0) {
        reason = "empty message";
    } else if (!NetMessageSize(data[0])) {
        reason = "unknown message kind";
    } else if (size != size_t(NetMessageSize(data[0]))) {
        reason = size < size_t(NetMessageSize(data[0])) ? "message too short for its kind"
                                                        : "message too long for its kind";
    }
    // A refused message leaves *m as it was; an accepted one resets it first, so fields its kind
    // lacks read as defaults.
    if (reason) {
        if (why) *why = reason;
        return 0;
    }
    *m = NetMessage{};
    m->kind = data[0];
    switch (m->kind) {
    case kNetChat:
        NetCopyName(m->text, reinterpret_cast<const char*>(data + 1), 129, kNetChatLength);
        break;
    case kNetJoinRequest:
        m->slot = Get16(data, 2);
        m->playerId = Get32(data, 4);
        NetCopyName(m->name, reinterpret_cast<const char*>(data + 8), 14, kNetNameLength);
        m->riderType = Get16(data, 22);
        m->cycleType = Get16(data, 24);
        m->rating = Get16(data, 26);
        break;
    case kNetJoinReply:
        m->slot = Get16(data, 2);
        m->team = Get16(data, 4);
        // Fields take up only the first 8 of the reply's 22 bytes; the encoder leaves the rest
        // zero.
        m->maxPlayers = Get16(data, 6);
        break;
    case kNetPlayerJoined:
    case kNetPlayerInfo:
        GetPlayerData(data, m);
        break;
    case kNetSettings:
        m->lobbyMode = Get16(data, 2);
        m->level = Get16(data, 4);
        m->value = Get16(data, 6);
        break;
    case kNetFrame:
        NetDecodeFrame(data, &m->frame);
        break;
    case kNetReady:
    case kNetNotReady:
        m->slot = Get16(data, 2);
        break;
    case kNetStart:
        m->seed = Get32(data, 4);
        break;
    case kNetResend:
        m->frameNumber = Get32(data, 4);
        break;
    case kNetPing:
        m->playerId = Get32(data, 4);
        m->pingTick = Get32(data, 8);
        break;
    default:
        break;
    }
    return 1;
}
