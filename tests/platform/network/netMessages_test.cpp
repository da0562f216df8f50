// The thirteen network messages as bytes: each kind written field by field, read back, and
// refused when its length is not its kind's size.
#include "platform/network/netMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Encodes into a buffer as large as the largest message, then keeps just the length
// NetEncodeMessage returned. Comparing the result therefore checks the reported size as well as
// the contents.
std::vector<uint8_t> Bytes(const NetMessage& m) {
    uint8_t out[kNetLargestMessage];
    const int size = NetEncodeMessage(m, out);
    return std::vector<uint8_t>(out, out + size);
}

// Expected bytes: the size, and (offset, byte) pairs that are not zero.
struct Expected {
    int size;
    std::vector<std::pair<int, uint8_t>> nonZero;
};

// Builds the whole expected message from zeros and the listed pairs, so a padding byte or unused
// field that is not zero fails too. The size is asserted first. An offset must be below e.size, as
// nothing here checks it.
void ExpectBytes(const std::vector<uint8_t>& got, const Expected& e) {
    ASSERT_EQ(int(got.size()), e.size);
    std::vector<uint8_t> want(std::size_t(e.size), 0);
    for (auto [at, v] : e.nonZero) want[std::size_t(at)] = v;
    EXPECT_EQ(got, want);
}

// Covers twelve of the kinds; the frame record has its own test below. Numbers of several bytes go
// out low byte first, and values with differing bytes are used where the order should show.
TEST(NetMessages, EveryKindHasItsLayout) {
    NetMessage chat;
    chat.kind = kNetChat;
    std::strcpy(chat.text, "Hi");
    ExpectBytes(Bytes(chat), {130, {{0, 17}, {1, 'H'}, {2, 'i'}}});

    NetMessage join;
    join.kind = kNetJoinRequest;
    // All bits set in the slot give 0xFF at both offsets 2 and 3, which shows the field is 16 bits
    // wide.
    join.slot = 0xFFFF;
    join.playerId = 0x04030201;
    std::strcpy(join.name, "Ann");
    join.riderType = 7;
    // 0x0105 is written as 5 at offset 24 and 1 at offset 25.
    join.cycleType = 0x0105;
    join.rating = 200;
    ExpectBytes(Bytes(join), {28,
                              {{0, 34},
                               {2, 0xFF},
                               {3, 0xFF},
                               {4, 1},
                               {5, 2},
                               {6, 3},
                               {7, 4},
                               {8, 'A'},
                               {9, 'n'},
                               {10, 'n'},
                               {22, 7},
                               {24, 5},
                               {25, 1},
                               {26, 200}}});

    NetMessage reply;
    reply.kind = kNetJoinReply;
    reply.slot = 3;
    reply.team = 2;
    reply.maxPlayers = 6;
    ExpectBytes(Bytes(reply), {22, {{0, 51}, {2, 3}, {4, 2}, {6, 6}}});

    // Both kinds share one 28-byte layout and differ in byte 0 alone. The team sits at offset 26,
    // where a join request carries its rating.
    for (uint8_t kind : {kNetPlayerJoined, kNetPlayerInfo}) {
        NetMessage p;
        p.kind = kind;
        p.slot = 5;
        // 0x100 has a zero low byte, so offset 4 stays out of the expected list and the 1 lands at
        // offset 5.
        p.playerId = 0x100;
        std::strcpy(p.name, "Bo");
        p.riderType = 3;
        p.cycleType = 9;
        p.team = 1;
        ExpectBytes(
            Bytes(p),
            {28, {{0, kind}, {2, 5}, {5, 1}, {8, 'B'}, {9, 'o'}, {22, 3}, {24, 9}, {26, 1}}});
    }

    NetMessage settings;
    settings.kind = kNetSettings;
    settings.lobbyMode = 5;
    settings.level = 0x0102;
    settings.value = 3;
    ExpectBytes(Bytes(settings), {8, {{0, 102}, {2, 5}, {4, 2}, {5, 1}, {6, 3}}});

    for (uint8_t kind : {kNetReady, kNetNotReady}) {
        NetMessage r;
        r.kind = kind;
        r.slot = 4;
        ExpectBytes(Bytes(r), {4, {{0, kind}, {2, 4}}});
    }

    NetMessage start;
    start.kind = kNetStart;
    // Four different bytes make any swap visible: 0xD4 comes first, at offset 4, and 0xA1 last, at
    // offset 7.
    start.seed = 0xA1B2C3D4;
    ExpectBytes(Bytes(start), {8, {{0, 153}, {4, 0xD4}, {5, 0xC3}, {6, 0xB2}, {7, 0xA1}}});

    NetMessage quit;
    quit.kind = kNetQuit;
    ExpectBytes(Bytes(quit), {1, {{0, 170}}});

    NetMessage resend;
    resend.kind = kNetResend;
    resend.frameNumber = 12;
    ExpectBytes(Bytes(resend), {8, {{0, 221}, {4, 12}}});

    NetMessage ping;
    ping.kind = kNetPing;
    ping.playerId = 0x0201;
    ping.pingTick = 0x30;
    ExpectBytes(Bytes(ping), {12, {{0, 255}, {4, 1}, {5, 2}, {8, 0x30}}});
}

TEST(NetMessages, FrameRecordIsSeventyTwoBytes) {
    NetMessage m;
    m.kind = kNetFrame;
    // A reference into m, so the fields changed further down are encoded by the next Bytes(m)
    // without copying the record back.
    NetFrameRecord& f = m.frame;
    f.slot = 2;
    f.count = 3;
    f.words[0] = 0x11;
    // Words take four bytes each from offset 4. This one starts at 8, so its 0x22 lands at 9; the
    // third starts at 12, so its 0x40 lands at 13. The count at 44 leaves room for ten words.
    f.words[1] = 0x2200;
    f.words[2] = 0x4000;
    f.startFlag = 1;
    f.tick = 0x0304;
    f.x = 1.0f;  // 0x3F800000
    f.y = -2.0f; // 0xC0000000
    f.z = 0.5f;  // 0x3F000000
    f.frameNumber = 12;
    ExpectBytes(Bytes(m), {72,
                           {{0, 119},
                            {2, 2},
                            {4, 0x11},
                            {9, 0x22},
                            {13, 0x40},
                            {44, 3},
                            {48, 1},
                            {52, 4},
                            {53, 3},
                            {58, 0x80},
                            {59, 0x3F},
                            {63, 0xC0},
                            {67, 0x3F},
                            {68, 12}}});
    // Read back bit for bit.
    const std::vector<uint8_t> bytes = Bytes(m);
    NetMessage back;
    ASSERT_EQ(NetDecodeMessage(bytes.data(), bytes.size(), &back, nullptr), 1);
    EXPECT_EQ(back.frame.slot, 2);
    EXPECT_EQ(back.frame.count, 3);
    EXPECT_EQ(back.frame.words[2], 0x4000u);
    EXPECT_EQ(back.frame.tick, 0x0304);
    // Exact comparison is right here: -2.0f has an exact binary form and the four bytes travel
    // unchanged.
    EXPECT_EQ(back.frame.y, -2.0f);
    EXPECT_EQ(back.frame.frameNumber, 12u);

    // The match's end, the slots found out of step and the host's leave notice share the
    // reserved fields: byte 1 (bit 0 the end, bits 1-6 the slots) and bytes 46-47.
    f.quit = 1;
    f.outOfStep = 0x24; // slots 2 and 5
    // Sixteen bits, low byte first: 0x02 at offset 46 and 0x01 at 47.
    f.leftSlots = 0x0102;
    const std::vector<uint8_t> marked = Bytes(m);
    // The slot mask moves up one bit to make room for the end flag: 0x24 << 1 is 0x48, and the
    // quit bit makes it 0x49.
    EXPECT_EQ(marked[1], 0x49);
    EXPECT_EQ(marked[46], 0x02);
    EXPECT_EQ(marked[47], 0x01);
    ASSERT_EQ(NetDecodeMessage(marked.data(), marked.size(), &back, nullptr), 1);
    EXPECT_EQ(back.frame.quit, 1);
    EXPECT_EQ(back.frame.outOfStep, 0x24);
    EXPECT_EQ(back.frame.leftSlots, 0x0102);
    // A sender's stray top bit reads as neither.
    std::vector<uint8_t> stray = bytes;
    stray[1] = 0x80;
    // The message is still accepted. back holds quit 1 and mask 0x24 from the decode before, so
    // the zeros below also prove that decoding overwrites old values.
    ASSERT_EQ(NetDecodeMessage(stray.data(), stray.size(), &back, nullptr), 1);
    EXPECT_EQ(back.frame.quit, 0);
    EXPECT_EQ(back.frame.outOfStep, 0);
}

TEST(NetMessages, ReadingKeepsNamesAndTextsInTheirLimits) {
    // A name field without its terminator and a chat text filling all 129 bytes.
    std::vector<uint8_t> join(28, 'x');
    // The other bytes stay 'x', so slot and rider fields hold arbitrary numbers; decoding a join
    // request checks its length, not those ranges.
    join[0] = kNetJoinRequest;
    NetMessage m;
    ASSERT_EQ(NetDecodeMessage(join.data(), join.size(), &m, nullptr), 1);
    // The name field spans 14 bytes, offsets 8 to 21, but at most 12 characters are taken from it.
    EXPECT_EQ(std::strlen(m.name), 12u);
    std::vector<uint8_t> chat(130, 'y');
    chat[0] = kNetChat;
    ASSERT_EQ(NetDecodeMessage(chat.data(), chat.size(), &m, nullptr), 1);
    // The last of the 129 text bytes gives way to the terminator.
    EXPECT_EQ(std::strlen(m.text), 128u);
    // Control characters and terminal escapes show as '?', in names and chat alike.
    const char evil[] = "\x1b[31mE\x07v\x7f\xc2\x9b";
    // Clears the whole name field first, or the old 'x' bytes would follow the eleven copied here.
    std::memset(join.data() + 8, 0, 14);
    std::memcpy(join.data() + 8, evil, sizeof evil - 1);
    ASSERT_EQ(NetDecodeMessage(join.data(), join.size(), &m, nullptr), 1);
    // Each refused byte becomes one '?', so the length stays eleven. Bytes 0xC2 and 0x9B are
    // replaced separately, while printable parts such as "[31m" stay.
    EXPECT_STREQ(m.name, "?[31mE?v???");
    std::memset(chat.data() + 1, 0, 129);
    // Nine bytes are the eight characters and their terminator.
    std::memcpy(chat.data() + 1, "hi\x1b]0;x\x07", 9);
    ASSERT_EQ(NetDecodeMessage(chat.data(), chat.size(), &m, nullptr), 1);
    EXPECT_STREQ(m.text, "hi?]0;x?");
    // Writing cuts a long name to 12 characters.
    NetMessage info;
    info.kind = kNetPlayerInfo;
    std::strcpy(info.name, "ABCDEFGHIJKL");
    const std::vector<uint8_t> bytes = Bytes(info);
    // Twelve letters fill offsets 8 to 19, and the terminator follows at 20.
    EXPECT_EQ(bytes[8 + 11], 'L');
    EXPECT_EQ(bytes[8 + 12], 0);
}

TEST(NetMessages, WrongLengthsAndKindsAreRefused) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* why;
    };
    // The lengths miss by a single byte: 71 and 73 around a frame's 72, and 2 for the one-byte
    // quit.
    std::vector<uint8_t> frameShort(71, 0), frameLong(73, 0), quitLong(2, 0), unknown(8, 0);
    frameShort[0] = frameLong[0] = kNetFrame;
    quitLong[0] = kNetQuit;
    unknown[0] = 204;
    // The empty case may pass a null pointer, so the length has to be tested before the kind byte
    // is read.
    const Case cases[] = {{{}, "empty message"},
                          {frameShort, "message too short for its kind"},
                          {frameLong, "message too long for its kind"},
                          {quitLong, "message too long for its kind"},
                          {unknown, "unknown message kind"}};
    for (const Case& c : cases) {
        NetMessage m;
        // Starts null so that a refusal without a reason fails the comparison. Callers that don't
        // want the reason pass nullptr, as the tests above do.
        const char* why = nullptr;
        EXPECT_EQ(NetDecodeMessage(c.bytes.data(), c.bytes.size(), &m, &why), 0);
        EXPECT_STREQ(why, c.why);
    }
    // A kind that does not exist has size 0.
    EXPECT_EQ(NetMessageSize(238), 0);
    // Delivery depends on the kind alone: frames and resend requests go without guarantee, the
    // start with it.
    EXPECT_EQ(NetMessageGuaranteed(kNetFrame), 0);
    EXPECT_EQ(NetMessageGuaranteed(kNetResend), 0);
    EXPECT_EQ(NetMessageGuaranteed(kNetStart), 1);
}

} // namespace
