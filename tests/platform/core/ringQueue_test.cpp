/*
 * Tests a queue of 32-bit words held in a circular buffer, watching its read and write indices as
 * well as what its calls return. Words enter at the write index and leave at the read index, and
 * equal indices mean an empty queue. Byte blocks share the buffer, rounded up to whole words, and
 * a save puts both indices ahead of the queued words. Several tests use PlaceAt to lay the words
 * across the end of the buffer, where a copy has to be split in two.
 */
#include "platform/core/ringQueue.h"
#include "platform/memoryStream.h"
#include "port/win32/messageBox.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace port::win32;

namespace {

// A queue whose indices sit at the given place (read at start, then count words pushed).
void PlaceAt(RingQueue& queue, uint32_t start, uint32_t count, uint32_t first = 100) {
    // start may not exceed the capacity, because all these pushes come before the first pop and a
    // full queue refuses more. Afterwards both indices stand at start with nothing queued.
    for (uint32_t i = 0; i < start; ++i) queue.Push(0);
    for (uint32_t i = 0; i < start; ++i) queue.Pop();
    for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(queue.Push(first + i), 1);
}

} // namespace

TEST(RingQueue, HoldsItsCapacityAndRefusesMore) {
    RingQueue queue(4);
    // The buffer has one slot more than the capacity. It stays free, so a full queue never has
    // equal indices and cannot be mistaken for an empty one.
    EXPECT_EQ(queue.size, 5);
    for (uint32_t i = 1; i <= 4; ++i) EXPECT_EQ(queue.Push(i), 1);
    EXPECT_EQ(queue.Count(), 4);
    EXPECT_EQ(queue.FreeCount(), 0);
    EXPECT_EQ(queue.Push(5), 0);
    EXPECT_EQ(queue.Count(), 4);
    for (uint32_t i = 1; i <= 4; ++i) EXPECT_EQ(queue.Pop(), i);
    EXPECT_EQ(queue.Pop(), 0u); // empty
    EXPECT_EQ(queue.Count(), 0);
}

TEST(RingQueue, WordsWrapAndPeekReachesPastCount) {
    RingQueue queue(4);
    PlaceAt(queue, 3, 4); // words at 3, 4, 0, 1
    EXPECT_EQ(queue.read, 3u);
    EXPECT_EQ(queue.write, 2u);
    EXPECT_EQ(queue.Count(), 4);
    EXPECT_EQ(queue.PeekAt(0), 100u);
    EXPECT_EQ(queue.PeekAt(3), 103u);
    EXPECT_EQ(queue.ReplaceAt(2, 7), 102u);
    EXPECT_EQ(queue.PeekAt(2), 7u);
    EXPECT_EQ(queue.PeekAt(5), 100u);        // wraps once back to the oldest
    // From read 3 this is slot 5003, and taking the size off once would still leave 4998. The full
    // remainder by 5 is slot 3 again.
    EXPECT_EQ(queue.PeekAt(5 * 1000), 100u); // offsets from data never leave the buffer
    EXPECT_EQ(queue.Count(), 4);
}

TEST(RingQueue, ByteBlocksTakeWholeWords) {
    RingQueue queue(4);
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(queue.PushBytes(five, 5), 1);
    EXPECT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.PushBytes(five, 0), 1);
    EXPECT_EQ(queue.Count(), 2);
    const uint8_t nine[9] = {};
    EXPECT_EQ(queue.PushBytes(nine, 9), 0); // needs 3 words, 2 free
    EXPECT_EQ(queue.Count(), 2);
    uint8_t back[5] = {};
    queue.PopBytes(back, 9); // fewer words queued: nothing
    EXPECT_EQ(queue.Count(), 2);
    queue.PopBytes(back, 5);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 5), std::vector<uint8_t>(five, five + 5));
    EXPECT_EQ(queue.Count(), 0);
}

TEST(RingQueue, ByteBlocksSplitWhereTheBufferWraps) {
    std::vector<uint8_t> block(14);
    std::iota(block.begin(), block.end(), uint8_t{1});
    RingQueue queue(6);
    PlaceAt(queue, 5, 0);                            // read = write = 5 of 7
    ASSERT_EQ(queue.PushBytes(block.data(), 14), 1); // words 5, 6, 0, 1
    EXPECT_EQ(queue.write, 2u);
    // Words 5 and 6 hold bytes 1 to 8. Within a word the first byte is the lowest, hence the mask.
    EXPECT_EQ(queue.buffer[0] & 0xFF, 9u); // the ninth byte continues at index 0

    std::vector<uint8_t> read(14);
    queue.ReadBytesAt(0, read.data(), 14);
    EXPECT_EQ(read, block);
    std::vector<uint8_t> part(6);
    queue.ReadBytesAt(1, part.data(), 6); // from word 6 across the wrap
    EXPECT_EQ(part, std::vector<uint8_t>(block.begin() + 4, block.begin() + 10));

    const uint8_t patch[6] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
    // Six bytes fill one word and half of the next. The other half must keep its old bytes, which
    // the final comparison with block shows.
    queue.WriteBytesAt(1, patch, 6);
    EXPECT_EQ(queue.Count(), 4); // indices untouched
    std::copy(patch, patch + 6, block.begin() + 4);

    std::vector<uint8_t> popped(14);
    queue.PopBytes(popped.data(), 14);
    EXPECT_EQ(popped, block);
    EXPECT_EQ(queue.read, 2u);
}

TEST(RingQueue, SaveWritesTwoRunsAndLoadRestoresThem) {
    RingQueue queue(4);
    PlaceAt(queue, 3, 4); // read 3, write 2: tail of the buffer, then its head
    MemoryStream stream;
    EXPECT_EQ(queue.Save(&stream), 1);
    EXPECT_EQ(stream.bytes, WordBytes({3, 2, 100, 101, 102, 103}));

    RingQueue loaded(4);
    stream.position = 0;
    ResetShownBoxes();
    EXPECT_EQ(loaded.Load(&stream), 1);
    EXPECT_EQ(ShownBoxCount(), 0);
    EXPECT_EQ(loaded.read, 3u);
    EXPECT_EQ(loaded.write, 2u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(loaded.Pop(), 100 + i);

    // The saved form is 24 bytes: the read index in 0 to 3, the write index in 4 to 7, then the
    // words. Byte 18 lies in the second run, which starts at 16.
    for (size_t limit : {2u, 6u, 18u}) { // inside each index and inside the words
        MemoryStream full;
        full.writeLimit = limit;
        EXPECT_EQ(queue.Save(&full), 0) << limit;
    }

    RingQueue copy(4);
    copy.CopyFrom(&queue);
    EXPECT_EQ(copy.read, 3u);
    EXPECT_EQ(copy.PeekAt(3), 103u);
}

TEST(RingQueue, LoadOfAnEmptyAndAStraightQueue) {
    for (uint32_t start : {0u, 2u}) {
        RingQueue queue(8);
        PlaceAt(queue, start, start); // empty at 0, two words from 2
        MemoryStream stream;
        queue.Save(&stream);
        stream.position = 0;
        RingQueue loaded(8);
        EXPECT_EQ(loaded.Load(&stream), 1);
        EXPECT_EQ(loaded.Count(), queue.Count());
        EXPECT_EQ(stream.position, stream.bytes.size());
    }
}

TEST(RingQueue, CorruptSavedQueueIsRefused) {
    // In the last row the indices promise three words and only four bytes follow, so the one whole
    // word that arrived stays queued.
    struct Case {
        std::vector<uint8_t> bytes;
        const char* message;
        int32_t countAfter;
    } cases[] = {
        {WordBytes({5, 1}), "Replay file error: Head not read!\n", 0}, // read index = size
        {WordBytes({1, 0xFFFFFFFFu}), "Replay file error: Tail not read!\n", 0},
        {{0x01, 0x00}, "Replay file error: Head not read!\n", 0}, // truncated index
        {WordBytes({1}), "Replay file error: Tail not read!\n", 0},
        {WordBytes({0, 3, 100}), "Replay file error: Buff data not read! Only got 4\n", 1},
    };
    for (const Case& c : cases) {
        RingQueue queue(4);
        // A word queued beforehand shows that a refused index empties the queue instead of leaving
        // its old content.
        queue.Push(9);
        MemoryStream stream(c.bytes);
        ResetShownBoxes();
        EXPECT_EQ(queue.Load(&stream), 0);
        ASSERT_GE(ShownBoxCount(), 1);
        EXPECT_EQ(GetShownBox(0).caption, "Internal error");
        EXPECT_EQ(GetShownBox(0).text, c.message);
        EXPECT_LT(queue.read, 5u);
        EXPECT_LT(queue.write, 5u);
        EXPECT_EQ(queue.Count(), c.countAfter);
    }
}

TEST(RingQueue, CopyBetweenQueuesOfDifferentSizesIsRefused) {
    RingQueue small(2), large(8);
    // The large queue ends with read 5 and write 8, which would point outside the three slots of
    // the small one.
    PlaceAt(large, 5, 3);
    ResetShownBoxes();
    small.CopyFrom(&large);
    EXPECT_EQ(ShownBoxCount(), 1);
    EXPECT_EQ(small.read, 0u);
    EXPECT_EQ(small.Count(), 0);
}
