/*
 * Checks the decoding, timing, looping and writing of run-length coded animations. Small files are
 * built in memory, written to a temporary directory and opened by RleAnimation, which decodes the
 * first frame on construction. Start then sets the clock and Update advances it with absolute
 * times in milliseconds, at 66 per frame. Update answers 0 when no new frame is due, 2 when the
 * picture advanced and 1 when the last loop has finished. Damaged files must either fail to open
 * or leave playback standing still.
 */
#include "platform/display/rleAnimation.h"
#include "platform/displayFixture.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using testsupport::DisplayTest;

namespace {

TEST(RleFrame, RowCodes) {
    struct Case {
        std::vector<uint8_t> codes;
        std::vector<uint8_t> row0;
        // Distance from the start of the codes to the returned pointer, which is where decoding
        // stopped.
        std::size_t consumed;
    };
    // Codes are signed bytes. 0xFD is -3 and repeats the next byte three times, 2 copies two
    // bytes, and 66 skips 66 - 64 = 2 pixels, so 64 skips none. A 0 closes the row.
    const Case cases[] = {
        {{0xFD, 7, 2, 10, 20, 0, 0}, {7, 7, 7, 10, 20, 9}, 7},
        {{66, 1, 5, 0, 0}, {9, 9, 5, 9, 9, 9}, 5},
        {{64, 1, 5, 0, 0}, {5, 9, 9, 9, 9, 9}, 5},
        // A run far past the row and a copy past the codes stay inside.
        {{0x80, 4, 0, 0}, {4, 4, 4, 4, 4, 4}, 4},
        {{3, 1, 2}, {1, 2, 9, 9, 9, 9}, 3},
    };
    for (const Case& c : cases) {
        // Two rows of six pixels, prefilled with 9 so that skipped pixels can be told from decoded
        // ones.
        std::vector<uint8_t> buffer(6 * 2, 9);
        const uint8_t* end =
            DecodeRleFrame(c.codes.data(), c.codes.data() + c.codes.size(), buffer.data(), 6, 2);
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 6), c.row0);
        EXPECT_EQ(static_cast<std::size_t>(end - c.codes.data()), c.consumed);
    }
    // A bare 0 ends the row and the next row starts with the following byte; rows past the
    // picture are dropped.
    std::vector<uint8_t> codes = {0xFA, 1, 0, 0xFA, 2, 0, 0xFA, 3, 0, 0};
    std::vector<uint8_t> buffer(6 * 2, 0);
    DecodeRleFrame(codes.data(), codes.data() + codes.size(), buffer.data(), 6, 2);
    // 0xFA is -6, so each run fills one row. The 1s take bytes 0 to 5, the 2s start at byte 6, and
    // the run of 3s has no row left.
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[6], 2);
}

// An animation file: width x 1 pixels, colours (k * 10, 0, 0), frames of one colour each.
std::vector<uint8_t> Animation(int width, int colorByte, const std::vector<int>& frameColors) {
    // Width and height are 16-bit little-endian, and the fifth byte is the highest colour index,
    // one less than the count.
    std::vector<uint8_t> out = {static_cast<uint8_t>(width), 0, 1, 0,
                                static_cast<uint8_t>(colorByte)};
    for (int k = 0; k <= colorByte; ++k)
        out.insert(out.end(), {static_cast<uint8_t>(k * 10), 0, 0});
    for (int c : frameColors) {
        // The negated width becomes one run over the whole row: width 4 gives 0xFC, which is -4.
        // This works for widths up to 128.
        std::vector<uint8_t> codes = {static_cast<uint8_t>(-width), static_cast<uint8_t>(c), 0, 0};
        // The stored size counts its own four bytes, so these four code bytes give 8.
        const uint32_t size = 4 + static_cast<uint32_t>(codes.size());
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
        out.insert(out.end(), codes.begin(), codes.end());
    }
    return out;
}

class RleTest : public DisplayTest {
protected:
    std::string Write(const std::vector<uint8_t>& bytes) {
        const std::string path = testsupport::MakeTempDir("rle") + "/a.rle";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
    static int Shown(RleAnimation& a) {
        // The frame's colour index, from the red of the pixel (colour k is red k * 10).
        uint32_t v = a.GetPixmap()->GetPixel(0, 0);
        // Returns the lowest matching index. With five red bits one level spans 8, so colours 10
        // apart stay distinct until the red value wraps after index 25.
        for (int k = 0; k < 256; ++k)
            if (PackColor(k * 10 % 256, 0, 0) == v) return k;
        return -1;
    }
};

TEST_F(RleTest, PlaysCatchesUpAndRestarts) {
    Make(16);
    RleAnimation a(Write(Animation(4, 9, {1, 2, 3, 4, 5, 6, 7, 8})).c_str(), 0);
    ASSERT_TRUE(a.running);
    EXPECT_EQ(a.GetWidth(), 4);
    EXPECT_EQ(a.GetHeight(), 1);
    EXPECT_EQ(Shown(a), 1);
    a.Start(1000);
    EXPECT_EQ(a.framesSinceStart, 0) << "a fresh animation decodes nothing at Start";
    EXPECT_EQ(a.Update(1000), 0);
    EXPECT_EQ(a.Update(1050), 0);
    // Of the first frame's 66 ms, 50 have passed.
    EXPECT_EQ(a.timeLeft, 16);
    // Another 90 ms take timeLeft from 16 to -74. Adding 66 twice gives 58, so two frames are
    // decoded and colour 1 becomes 3.
    EXPECT_EQ(a.Update(1140), 2);
    EXPECT_EQ(a.framesSinceStart, 2);
    EXPECT_EQ(a.timeLeft, 58);
    EXPECT_EQ(Shown(a), 3);
    // The long gap would cover far more frames, but the limit of five moves the count from 2 to 7
    // and the picture to colour 8.
    EXPECT_EQ(a.Update(3000), 2);
    EXPECT_EQ(a.framesSinceStart, 7) << "at most 5 frames per update";
    EXPECT_EQ(Shown(a), 8);
    a.Start(4000);
    EXPECT_EQ(Shown(a), 1);
    EXPECT_EQ(a.framesSinceStart, 0);
    // The file wraps to its first frame and plays on.
    EXPECT_EQ(a.Update(4330), 2);
    EXPECT_EQ(Shown(a), 6);
    EXPECT_EQ(a.Update(4528), 2);
    EXPECT_EQ(Shown(a), 1);
}

TEST_F(RleTest, LoopCountFinishes) {
    Make(16);
    RleAnimation a(Write(Animation(2, 3, {1, 2})).c_str(), 0);
    a.Start(0);
    // With two frames, the step at 66 ms shows the second one and the step at 132 ms would wrap,
    // which uses up the single loop. Later updates keep answering 1.
    a.loopCount = 1;
    EXPECT_EQ(a.Update(66), 2);
    EXPECT_EQ(a.Update(132), 1) << "the wrap ends the last loop";
    EXPECT_EQ(a.state, 1);
    EXPECT_EQ(a.Update(300), 1);
}

TEST_F(RleTest, FullColourTable) {
    Make(16);
    // The colour byte 255 means 256 colours, a count that no longer fits in one byte.
    RleAnimation a(Write(Animation(3, 255, {20})).c_str(), 0);
    ASSERT_TRUE(a.running);
    EXPECT_EQ(a.colorCount, 256);
    EXPECT_EQ(Shown(a), 20);
}

TEST_F(RleTest, WrittenAnimationsPlayBackUprightFrameByFrame) {
    Make(16);
    const int w = 70, h = 3; // wider than one run or literal code
    std::vector<std::vector<uint8_t>> frames(4, std::vector<uint8_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The rows differ from one another, so a picture played back upside down would fail.
            // Row 0 suits a run, while the others change at each pixel and need literal codes.
            frames[0][y * w + x] = static_cast<uint8_t>(y == 0 ? 1 : x % 5 + 2);
            frames[1][y * w + x] = frames[0][y * w + x];
            // A run of 66 followed by four pixels that depend on the row.
            frames[3][y * w + x] = static_cast<uint8_t>(x < 66 ? 9 : y + 1);
        }
    frames[1][1 * w + 40] = 7; // one changed pixel
    frames[2] = frames[1];     // nothing changes
    std::vector<uint8_t> colors(10 * 3, 0);
    for (int k = 0; k < 10; ++k) colors[k * 3] = static_cast<uint8_t>(k * 10);
    const std::string path = testsupport::MakeTempDir("rlew") + "/w.rle";
    ASSERT_EQ(
        WriteRleAnimation(path.c_str(), w, h, colors.data(), 10,
                          {frames[0].data(), frames[1].data(), frames[2].data(), frames[3].data()}),
        1);
    RleAnimation a(path.c_str(), 0);
    ASSERT_TRUE(a.running);
    a.Start(0);
    for (int f = 0; f < 4; ++f) {
        if (f > 0) {
            // Each step is exactly one frame long. The third frame equals the second but must
            // still count as an advance.
            ASSERT_EQ(a.Update(66u * f), 2);
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(a.GetPixmap()->GetPixel(x, y), PackColor(frames[f][y * w + x] * 10, 0, 0))
                    << "frame " << f << " at " << x << "," << y;
            }
        }
    }
}

struct BrokenCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool running;
};

class RleBroken : public RleTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(RleBroken, NeverCrashesAndKeepsThePicture) {
    Make(16);
    const BrokenCase& c = GetParam();
    RleAnimation a(Write(c.bytes).c_str(), 0);
    // A bad header, colour table or size prevents opening; a file whose damage lies in its frames
    // still opens.
    EXPECT_EQ(a.running != 0, c.running);
    a.Start(0);
    // Although 500 ms would cover several frames, no readable next frame exists, so no advance is
    // reported.
    EXPECT_EQ(a.Update(500), 0);
    if (!c.running) {
        EXPECT_EQ(a.GetPixmap(), nullptr);
        EXPECT_EQ(a.GetWidth(), 0);
        // Drawing without a pixmap must simply return.
        a.Draw(gDisplay->GetDrawRaster(), 0, 0);
    }
}

std::vector<uint8_t> WithHugeFrame() {
    std::vector<uint8_t> b = Animation(2, 1, {1});
    // After one good frame comes a size of 0x7FFFFFFF with only two bytes behind it.
    b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0x7F, 1, 2});
    return b;
}

std::vector<uint8_t> Truncated() {
    std::vector<uint8_t> b = Animation(2, 1, {1, 1});
    // The second frame declares 8 bytes, but after the cut only its size field and one code byte
    // remain.
    return std::vector<uint8_t>(b.begin(), b.end() - 3);
}

// Sizes are read low byte first: 0x00, 0x20 is 8192, 0x01, 0x10 is 4097 and 0x00, 0x08 is 2048. In
// ShortColours the byte 200 promises 201 colours, or 603 bytes, and only three follow.
INSTANTIATE_TEST_SUITE_P(
    Files, RleBroken,
    ::testing::Values(BrokenCase{"ShortHeader", {4, 0, 1}, false},
                      BrokenCase{"ShortColours", {4, 0, 1, 0, 200, 1, 2, 3}, false},
                      BrokenCase{"ZeroWidth", {0, 0, 1, 0, 0, 0, 0, 0}, false},
                      // 65535 x 65535 would ask for a 4 GB frame buffer.
                      BrokenCase{"HugeSize", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, false},
                      // Larger than the game can show: 8192 x 8192, 4097 x 1, 2048 x 2049.
                      BrokenCase{"Side8192", {0x00, 0x20, 0x00, 0x20, 0, 0, 0, 0}, false},
                      BrokenCase{"SideAbove4096", {0x01, 0x10, 1, 0, 0, 0, 0, 0}, false},
                      BrokenCase{"MoreThan4MPixels", {0x00, 0x08, 0x01, 0x08, 0, 0, 0, 0}, false},
                      BrokenCase{"Side4096", {0x00, 0x10, 1, 0, 0, 0, 0, 0}, true},
                      BrokenCase{"NoFrames", Animation(2, 1, {}), true},
                      BrokenCase{"HugeFrameSize", WithHugeFrame(), true},
                      BrokenCase{"TruncatedFrame", Truncated(), true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
