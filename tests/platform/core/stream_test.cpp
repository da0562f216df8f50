/*
 * Tests the typed reads and writes of Stream over a memory stream, and then FileStream over a
 * temporary C file. Fixed-point words hold a signed number with 16 fraction bits and come out as
 * floats. The typed calls return the number of bytes moved, so a short count tells the caller that
 * data ran out. The fixed-point reads then treat the missing bytes as zero, whereas ReadInt32
 * leaves the caller's own bytes in place.
 */
#include "platform/core/stream.h"
#include "platform/core/vector.h"
#include "platform/memoryStream.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(Stream, FixedPointWords) {
    // The word is read as signed and divided by 65536: 0x00018000 is 98304, giving 1.5, and
    // 0xFFFF0000 is -65536, giving -1. These values fit a float exactly, so the comparison needs
    // no tolerance.
    struct Case {
        uint32_t word;
        float value;
    } cases[] = {
        {0x00018000u, 1.5f},
        {0xFFFF0000u, -1.0f},
        {0x00000000u, 0.0f},
        {0x00000001u, 1.0f / 65536.0f},
        {0xFFFFFFFFu, -1.0f / 65536.0f},
        {0x7FFF0000u, 32767.0f},
        {0x80000000u, -32768.0f},
        {0x00640000u, 100.0f},
    };
    for (const Case& c : cases) {
        MemoryStream stream(WordBytes({c.word}));
        float value = 99.0f;
        EXPECT_EQ(Stream::ReadFixed(&stream, &value), 4);
        EXPECT_EQ(value, c.value) << std::hex << c.word;
    }
}

TEST(Stream, FixedPairAndVectorReadInOneGo) {
    MemoryStream stream(
        WordBytes({0x00010000u, 0xFFFE0000u, 0x00020000u, 0x00030000u, 0x00048000u}));
    float pair[2];
    EXPECT_EQ(Stream::ReadFixedPair(&stream, pair), 8);
    EXPECT_EQ(pair[0], 1.0f);
    EXPECT_EQ(pair[1], -2.0f);
    Vec3 v;
    EXPECT_EQ(Stream::ReadFixedVector(&stream, &v), 12);
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.y, 3.0f);
    EXPECT_EQ(v.z, 4.5f);
    // Byte 4 is the second word, so this pair takes -2 from the first read and 2 from the second.
    stream.position = 4;
    Vec2 p;
    EXPECT_EQ(Stream::ReadFixedPair(&stream, &p), 8);
    EXPECT_EQ(p.x, -2.0f);
    EXPECT_EQ(p.y, 2.0f);
}

TEST(Stream, ShortFixedReadConvertsWhatCameAndReturnsShortCount) {
    // 1.5, then only the two low bytes of the second word.
    std::vector<uint8_t> bytes = WordBytes({0x00018000u});
    bytes.push_back(0x00);
    bytes.push_back(0x80);
    MemoryStream stream(bytes);
    float pair[2] = {7.0f, 7.0f};
    EXPECT_EQ(Stream::ReadFixedPair(&stream, pair), 6);
    EXPECT_EQ(pair[0], 1.5f);
    EXPECT_EQ(pair[1], 0.5f); // 0x00008000 with the missing bytes as zero
    Vec3 v = {1.0f, 1.0f, 1.0f};
    // The stream is at its end. No bytes arrive, yet the vector is overwritten with zeros.
    EXPECT_EQ(Stream::ReadFixedVector(&stream, &v), 0);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
}

TEST(Stream, Int32IsLittleEndianAndShortReadKeepsUnreadBytes) {
    MemoryStream out;
    int32_t value = -2;
    uint32_t tag = 0x65646972u; // "ride"
    EXPECT_EQ(Stream::WriteInt32(&out, &value), 4);
    EXPECT_EQ(Stream::WriteInt32(&out, &tag), 4);
    EXPECT_EQ(out.bytes, (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 'r', 'i', 'd', 'e'}));

    out.position = 0;
    int32_t back = 0;
    uint32_t tagBack = 0;
    EXPECT_EQ(Stream::ReadInt32(&out, &back), 4);
    EXPECT_EQ(Stream::ReadInt32(&out, &tagBack), 4);
    EXPECT_EQ(back, -2);
    EXPECT_EQ(tagBack, tag);

    MemoryStream shortStream(std::vector<uint8_t>{0x11, 0x22});
    uint32_t field = 0xAABBCCDDu;
    EXPECT_EQ(Stream::ReadInt32(&shortStream, &field), 2);
    // The low bytes DD and CC are replaced by 11 and 22, and the high half AABB stays.
    EXPECT_EQ(field, 0xAABB2211u);
}

TEST(FileStream, LengthPositionAndRemainingOverAFile) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        FileStream stream(file);
        EXPECT_EQ(stream.GetHandle(), file);
        EXPECT_EQ(stream.Write("abcdefghij", 10), 10);
        stream.Flush();
        // The second argument is the origin: 0 the start, 1 the current position, 2 the end. From
        // here 10 - 2 leaves 8 bytes.
        EXPECT_EQ(stream.Seek(2, 0), 0);
        EXPECT_EQ(stream.GetLength(), 10);
        EXPECT_EQ(stream.Tell(), 2); // GetLength seeks back
        EXPECT_EQ(stream.GetRemaining(), 8);
        EXPECT_EQ(stream.HasMore(), 1);
        char buffer[16] = {};
        EXPECT_EQ(stream.Read(buffer, 16), 8);
        EXPECT_STREQ(buffer, "cdefghij");
        EXPECT_EQ(stream.HasMore(), 0);
        // 10 - 3 is 7, and one step from there is 8. Seven is no origin, so the last seek reports
        // failure.
        EXPECT_EQ(stream.Seek(-3, 2), 0);
        EXPECT_EQ(stream.Tell(), 7);
        EXPECT_EQ(stream.Seek(1, 1), 0);
        EXPECT_EQ(stream.Tell(), 8);
        EXPECT_NE(stream.Seek(0, 7), 0);

        testing::internal::CaptureStdout();
        stream.SetLength(3);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "*** SetLength does not work ***\n");
        EXPECT_EQ(stream.GetLength(), 10);
    }
    // The stream does not own the file: it is still open here.
    EXPECT_EQ(std::fseek(file, 0, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(file), 'a');
    std::fclose(file);
}

TEST(FileStream, WithoutAFileReadsAndWritesNothing) {
    FileStream stream(nullptr);
    char buffer[4];
    EXPECT_EQ(stream.Read(buffer, 4), 0);
    EXPECT_EQ(stream.Write(buffer, 4), 0);
    EXPECT_EQ(stream.GetLength(), 0);
    EXPECT_EQ(stream.HasMore(), 0);
    int32_t value = 5;
    EXPECT_EQ(Stream::ReadInt32(&stream, &value), 0);
    EXPECT_EQ(value, 5);
}
