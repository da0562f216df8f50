/*
 * Tests an array of untyped pointers whose capacity is fixed at construction, together with its
 * stored form, a count word followed by one 32-bit word per item. Items are only compared and
 * never followed, so addresses of locals, or plain integers converted to pointers, serve as
 * values. Additions that don't fit are dropped silently. Damaged stored data still produces an
 * array, holding the items read in full, and one message box.
 */
#include "platform/core/ptrArray.h"
#include "platform/memoryStream.h"
#include "port/win32/messageBox.h"

#include <gtest/gtest.h>

#include <memory>

using namespace port::win32;

namespace {

// Copies only the slots in use, so comparing the result checks the count along with the order.
std::vector<void*> Items(const PtrArray& array) {
    return std::vector<void*>(array.items, array.items + array.count);
}

} // namespace

TEST(PtrArray, AppendInsertAndRefuseWhenFull) {
    int a, b, c, d;
    PtrArray array(3);
    array.Append(&a);
    // Inserting at 0 moves the existing item up instead of replacing it.
    array.InsertAt(&b, 0);
    array.InsertAt(&c, 2); // index = count appends
    EXPECT_EQ(Items(array), (std::vector<void*>{&b, &a, &c}));
    array.Append(&d);      // full
    array.InsertAt(&d, 1); // full
    EXPECT_EQ(Items(array), (std::vector<void*>{&b, &a, &c}));

    PtrArray other(4);
    other.Append(&a);
    // Valid positions run from 0 to count. With one item stored, 2 would leave a gap and is
    // ignored, while 1 appends.
    other.InsertAt(&b, 2);  // beyond count
    other.InsertAt(&b, -1); // negative
    other.InsertAt(&b, 1);
    EXPECT_EQ(Items(other), (std::vector<void*>{&a, &b}));

    PtrArray none(0);
    none.Append(&a);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.IndexOf(&a), -1);
}

TEST(PtrArray, IndexOfFindsTheLastRemoveTakesTheFirst) {
    int a, b;
    PtrArray array(5);
    for (void* item : {(void*)&a, (void*)&b, (void*)&a, (void*)&b}) array.Append(item);
    // The search runs from the end, so of the two places of a, 0 and 2, it returns 2.
    EXPECT_EQ(array.IndexOf(&a), 2);
    EXPECT_EQ(array.IndexOf(&b), 3);
    EXPECT_EQ(array.IndexOf(nullptr), -1);
    // Takes out the item at index 0, not the one IndexOf reports, and closes the gap.
    array.Remove(&a);
    EXPECT_EQ(Items(array), (std::vector<void*>{&b, &a, &b}));
    array.Remove(nullptr); // absent: nothing
    EXPECT_EQ(array.count, 3);
    array.Remove(&b);
    array.Remove(&b);
    array.Remove(&a);
    EXPECT_EQ(array.count, 0);
    array.Remove(&a); // empty
    EXPECT_EQ(array.count, 0);
}

TEST(PtrArray, StreamRoundTripOfWords) {
    PtrArray array(4);
    for (uint32_t word : {7u, 0xFFFFFFFFu, 0u}) array.Append(PtrArray::ToItem(word));
    MemoryStream stream;
    EXPECT_EQ(array.Write(&stream), 1);
    EXPECT_EQ(stream.bytes, WordBytes({3, 7, 0xFFFFFFFFu, 0}));
    // Reading and writing share one position, so the stream has to be rewound first.
    stream.position = 0;
    // Read returns a new array that the caller must delete.
    std::unique_ptr<PtrArray> back(PtrArray::Read(&stream));
    ASSERT_NE(back, nullptr);
    // Only the count is stored, so the copy has room for its 3 items and not for the original 4.
    EXPECT_EQ(back->capacity, 3);
    ASSERT_EQ(back->count, 3);
    EXPECT_EQ(PtrArray::ToWord(back->items[1]), 0xFFFFFFFFu);
    EXPECT_EQ(back->items[2], nullptr);

    // Longer arrays move in several pieces; a cut in a later piece keeps the items before it.
    PtrArray large(600);
    for (uint32_t i = 0; i < 600; ++i) large.Append(PtrArray::ToItem(i * 3));
    MemoryStream largeStream;
    EXPECT_EQ(large.Write(&largeStream), 1);
    EXPECT_EQ(largeStream.bytes.size(), 4u + 4 * 600);
    // Leaves the count word, which still says 600, then 300 whole items and half of the next.
    largeStream.bytes.resize(4 + 4 * 300 + 2);
    largeStream.position = 0;
    ResetShownBoxes();
    std::unique_ptr<PtrArray> cut(PtrArray::Read(&largeStream));
    // The half item isn't counted. The last whole one is number 299, with the value 299 x 3 = 897.
    ASSERT_EQ(cut->count, 300);
    EXPECT_EQ(PtrArray::ToWord(cut->items[299]), 897u);
    EXPECT_EQ(ShownBoxCount(), 1);

    MemoryStream full;
    // The array needs 16 bytes, the count and three items, so the write breaks off inside the
    // second item.
    full.writeLimit = 10;
    EXPECT_EQ(array.Write(&full), 0);
    EXPECT_EQ(array.Write(nullptr), 0);
}

TEST(PtrArray, CorruptStoredArrayIsRefused) {
    // The number in the message depends on the failure. An impossible count is shown itself in
    // hexadecimal, while a short read shows the bytes received: 2 of the count's 4, or 8 of the 12
    // for three items.
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t count;
        const char* message;
    } cases[] = {
        {WordBytes({0xFFFFFFFFu}), 0, "Replay file is corrupt. ffffffff\n"}, // negative count
        {WordBytes({0x7FFFFFFFu, 1, 2}), 0, "Replay file is corrupt. 7fffffff\n"},
        {{0x02, 0x00}, 0, "Replay file is corrupt. 2\n"},           // short count
        {WordBytes({3, 10, 11}), 2, "Replay file is corrupt. 8\n"}, // short items
    };
    for (const Case& c : cases) {
        MemoryStream stream(c.bytes);
        ResetShownBoxes();
        std::unique_ptr<PtrArray> array(PtrArray::Read(&stream));
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->count, c.count);
        EXPECT_LE(array->count, array->capacity);
        ASSERT_EQ(ShownBoxCount(), 1);
        EXPECT_EQ(GetShownBox(0).text, c.message);
    }
}
