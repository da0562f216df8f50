#include "port/byteOrder.h"

#include <gtest/gtest.h>

#include <array>

using namespace port;

// Each word with its bytes as they stand in a file, lowest first; the bytes sit one past the
// start of a buffer so no alignment is assumed.
TEST(ByteOrder, WordsAreWrittenAndReadLowestByteFirst) {
    struct Case {
        std::uint32_t word;
        std::array<std::uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {0x00000000u, {0x00, 0x00, 0x00, 0x00}}, {0x12345678u, {0x78, 0x56, 0x34, 0x12}},
        {0x80000001u, {0x01, 0x00, 0x00, 0x80}}, {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x00FF00FEu, {0xFE, 0x00, 0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        std::uint8_t buffer[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        WriteLe32(buffer + 1, c.word);
        EXPECT_EQ(buffer[0], 0xAA);
        EXPECT_EQ(buffer[5], 0xAA);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(buffer[1 + i], c.bytes[i]) << "byte " << i;
        EXPECT_EQ(ReadLe32(c.bytes.data()), c.word);

        const auto half = static_cast<std::uint16_t>(c.word);
        WriteLe16(buffer + 1, half);
        EXPECT_EQ(buffer[1], c.bytes[0]);
        EXPECT_EQ(buffer[2], c.bytes[1]);
        EXPECT_EQ(buffer[3], c.bytes[2]); // left as the 32-bit write made it
        EXPECT_EQ(ReadLe16(c.bytes.data()), half);

        std::vector<std::uint8_t> appended = {0xAA};
        AppendLe32(appended, c.word);
        AppendLe16(appended, half);
        const std::vector<std::uint8_t> expected = {0xAA,       c.bytes[0], c.bytes[1], c.bytes[2],
                                                    c.bytes[3], c.bytes[0], c.bytes[1]};
        EXPECT_EQ(appended, expected);
    }
}

// The readers and writers are usable in constant expressions (tables built at compile time).
static_assert([] {
    std::uint8_t bytes[4] = {};
    WriteLe32(bytes, 0xA1B2C3D4u);
    return bytes[0] == 0xD4 && bytes[3] == 0xA1 && ReadLe32(bytes) == 0xA1B2C3D4u &&
           ReadLe16(bytes) == 0xC3D4u;
}());
